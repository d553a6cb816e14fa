#include "tests/terminal/vterm_screen.hpp"

#include <vterm.h>

#include "console/cp437.hpp"

namespace orbeline::testing {

namespace {

std::uint32_t rgbOf(const VTermColor& c) {
    return (static_cast<std::uint32_t>(c.rgb.red) << 16) |
           (static_cast<std::uint32_t>(c.rgb.green) << 8) | c.rgb.blue;
}

VTermScreenCallbacks callbacks(int (*prop)(VTermProp, VTermValue*, void*),
                               int (*push)(int, const VTermScreenCell*, void*),
                               int (*bell)(void*)) {
    VTermScreenCallbacks cb{};
    cb.settermprop = prop;
    cb.sb_pushline = push;
    cb.bell = bell;
    return cb;
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    static const VTermScreenCallbacks cb = callbacks(
        [](VTermProp p, VTermValue* v, void* u) { return onTermProp(p, v, u); },
        [](int c, const VTermScreenCell* cells, void* u) { return onPushLine(c, cells, u); },
        [](void* u) { return onBell(u); });
    vterm_screen_set_callbacks(screen_, &cb, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() {
    vterm_free(vt_);
}

void EmulatedTerminal::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

void EmulatedTerminal::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
}

int EmulatedTerminal::onTermProp(int prop, void* value, void* user) {
    auto* self = static_cast<EmulatedTerminal*>(user);
    const auto* v = static_cast<VTermValue*>(value);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = v->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = v->boolean != 0;
    return 1;
}

int EmulatedTerminal::onPushLine(int, const void*, void* user) {
    ++static_cast<EmulatedTerminal*>(user)->scrolled_;
    return 1;
}

int EmulatedTerminal::onBell(void* user) {
    ++static_cast<EmulatedTerminal*>(user)->bells_;
    return 1;
}

EmulatedCell EmulatedTerminal::cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    EmulatedCell out;
    out.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.indexed = VTERM_COLOR_IS_INDEXED(&c.fg) && VTERM_COLOR_IS_INDEXED(&c.bg);
    out.defaultColour = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) || VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
    if (VTERM_COLOR_IS_INDEXED(&c.fg)) out.foregroundIndex = c.fg.indexed.idx;
    if (VTERM_COLOR_IS_INDEXED(&c.bg)) out.backgroundIndex = c.bg.indexed.idx;
    if (VTERM_COLOR_IS_RGB(&c.fg)) out.foregroundRgb = rgbOf(c.fg);
    if (VTERM_COLOR_IS_RGB(&c.bg)) out.backgroundRgb = rgbOf(c.bg);
    out.blink = c.attrs.blink != 0;
    out.bold = c.attrs.bold != 0;
    out.reverse = c.attrs.reverse != 0;
    return out;
}

bool EmulatedTerminal::doubleWidth(int row) const {
    return vterm_state_get_lineinfo(state_, row - 1)->doublewidth != 0;
}

int EmulatedTerminal::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    return pos.row + 1;
}

int EmulatedTerminal::cursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    return pos.col + 1;
}

std::string EmulatedTerminal::rowText(int row, int columns) const {
    std::string out;
    for (int column = 1; column <= columns; ++column)
        cp437::appendUtf8(out, cell(row, column).glyph);
    return out;
}

}  // namespace orbeline::testing
