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
    static VTermParserCallbacks fallbacks{};
    fallbacks.osc = [](const char* c, std::size_t n, void* u) { return onOsc(c, n, u); };
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
    vterm_output_set_callback(
        vt_,
        [](const char* bytes, std::size_t n, void* u) {
            static_cast<EmulatedTerminal*>(u)->answers_.append(bytes, n);
        },
        this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() {
    vterm_free(vt_);
}

void EmulatedTerminal::feed(std::string_view bytes) {
    held_.append(bytes);
    // libvterm drops an operating system command cut between two writes:
    // an unfinished one, or an Esc that may start one, waits for the rest.
    std::size_t cut = held_.size();
    const std::size_t osc = held_.rfind("\x1b]");
    if (osc != std::string::npos && held_.find('\x07', osc) == std::string::npos &&
        held_.find("\x1b\\", osc) == std::string::npos)
        cut = osc;
    else if (!held_.empty() && held_.back() == '\x1b')
        cut = held_.size() - 1;
    else if (ignoreLineSize_ && held_.size() >= 2 && held_.compare(held_.size() - 2, 2, "\x1b#") == 0)
        cut = held_.size() - 2;
    std::string pass = held_.substr(0, cut);
    held_.erase(0, cut);
    if (ignoreLineSize_) {
        std::string kept;
        for (std::size_t i = 0; i < pass.size(); ++i) {
            if (pass[i] == '\x1b' && i + 2 < pass.size() && pass[i + 1] == '#' &&
                pass[i + 2] >= '3' && pass[i + 2] <= '6') {
                i += 2;
                continue;
            }
            kept += pass[i];
        }
        pass.swap(kept);
    }
    vterm_input_write(vt_, pass.data(), pass.size());
    vterm_screen_flush_damage(screen_);
}

std::string EmulatedTerminal::takeAnswers() {
    std::string out;
    out.swap(answers_);
    return out;
}

int EmulatedTerminal::onOsc(const char* command, std::size_t length, void* user) {
    auto* self = static_cast<EmulatedTerminal*>(user);
    const std::string_view text(command, length);
    if (text == "11;?") {
        if (!self->answerBackground_.empty())
            self->answers_ += "\x1b]11;" + self->answerBackground_ + "\x1b\\";
    } else if (text.starts_with("11;")) {
        self->defaultBackground_ = std::string(text.substr(3));
    } else if (text == "111") {
        if (!self->ignoreColourResets_) self->defaultBackground_.clear();
    } else if (text == "10;?") {
        if (!self->answerForeground_.empty())
            self->answers_ += "\x1b]10;" + self->answerForeground_ + "\x1b\\";
    } else if (text == "12;?") {
        if (!self->answerCursorColour_.empty())
            self->answers_ += "\x1b]12;" + self->answerCursorColour_ + "\x1b\\";
    } else if (text.starts_with("12;")) {
        self->cursorColour_ = std::string(text.substr(3));
    } else if (text == "112") {
        if (!self->ignoreColourResets_) self->cursorColour_.clear();
    }
    return 1;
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
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = v->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink_ = v->boolean != 0;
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
