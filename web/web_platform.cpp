#include "web/web_platform.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "console/cp437.hpp"
#include "console/text_screen.hpp"
#include "web/web_keys.hpp"

// JavaScript inside: clang-format would break its operators.
// clang-format off
// The page's side of each call is in web/shell.html (the Orbeline object).
// A sleep returns to the browser; a key (when it may) or its time ends it.
EM_JS(void, orbeline_sleep, (double millis, int keyWakes), {
    Asyncify.handleSleep(function(wakeUp) { Orbeline.sleep(millis, keyWakes !== 0, wakeUp); });
});
// Returns once the browser has painted what was drawn.
EM_JS(void, orbeline_await_paint, (), {
    Asyncify.handleSleep(function(wakeUp) { Orbeline.afterPaint(wakeUp); });
});
// The page keeps a few numbers current in the program's memory, so that a
// poll reads them without a call: see WebPlatform::Shared.
EM_JS(void, orbeline_share, (std::int32_t* shared), { Orbeline.share(shared); });
// The oldest key: its `key` into buffer, its modifiers as the result (1 Ctrl,
// 2 Alt, 4 Shift, 8 AltGr); -1 when there is none.
EM_JS(int, orbeline_take_key, (char* buffer, int size), {
    var k = Orbeline.takeKey();
    if (!k) return -1;
    stringToUTF8(k.key, buffer, size);
    return (k.ctrl ? 1 : 0) | (k.alt ? 2 : 0) | (k.shift ? 4 : 0) | (k.altGr ? 8 : 0);
});
EM_JS(int, orbeline_view_width, (), { return Orbeline.viewWidth(); });
EM_JS(int, orbeline_view_height, (), { return Orbeline.viewHeight(); });
// Whether the window is too small to show the screen, or a phone is held on
// its side (web/touch.js), and the notice shown (1) or taken away (0).
EM_JS(int, orbeline_too_small, (), {
    return Orbeline.tooSmall() || OrbelineKeys.sideways() ? 1 : 0;
});
EM_JS(void, orbeline_notice, (int shown), {
    var turn = shown !== 0 && OrbelineKeys.sideways();
    Orbeline.notice(shown !== 0 && !turn);
    OrbelineKeys.sidewaysNotice(turn);
});
EM_JS(void, orbeline_place, (int x, int y, int width, int height), {
    Orbeline.place(x, y, width, height);
});
// The part x, y, w x rows of a width x height image; `rgba` is row y's start.
EM_JS(void, orbeline_draw, (const void* rgba, int width, int height, int x, int y, int w, int rows), {
    Orbeline.draw(HEAPU8.subarray(rgba, rgba + width * rows * 4), width, height, x, y, w, rows);
});
EM_JS(void, orbeline_text, (const char* utf8, int width, int row, int column, int visible), {
    Orbeline.text(UTF8ToString(utf8), width, row, column, visible !== 0);
});
EM_JS(void, orbeline_beep, (), { Orbeline.beep(); });
// What the screen about to be drawn awaits (web/touch.js: the keys it shows),
// and whether it is a new screen (1) or the same one drawn again (0).
EM_JS(void, orbeline_awaiting, (int what, int changed), {
    OrbelineKeys.awaiting(what, changed !== 0);
});
EM_JS(void, orbeline_ending, (const char* utf8), { Orbeline.ending(UTF8ToString(utf8)); });
// clang-format on

namespace orbeline::web {

namespace {

using pacing::Clock;

double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

std::string screenText(const TextScreen& screen) {
    std::string text;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        if (row > 1) text += '\n';
        for (int column = 1; column <= screen.width(); ++column)
            cp437::appendUtf8(text, cp437::glyph(screen.cell(row, column).code));
    }
    return text;
}

// No heartbeat: a page is never stopped by job control, and a list's
// sleep then wakes only at its end or for a key.
WebPlatform::WebPlatform()
    : PacedPlatform(static_cast<paced::Backend&>(*this),
                    {.blinks = true, .heartbeat = pacing::Clock::duration::zero()}) {
    orbeline_share(shared_.data());
}

Clock::time_point WebPlatform::now() {
    return Clock::now();
}

void WebPlatform::waitUntil(std::optional<Clock::time_point> until) {
    if (shared_[kKeys] != 0 || shared_[kLayout] != layout_) return;
    // Asleep until the time, a key or a change of the window's size.
    orbeline_sleep(until ? std::max(0.0, millisBetween(Clock::now(), *until)) : -1.0, 1);
}

void WebPlatform::take(paced::Arrivals& arrivals) {
    if (shared_[kLayout] != layout_) arrivals.redraw = true;
    if (shared_[kKeys] == 0) return;
    std::array<char, 64> buffer{};
    for (int n = 0; n < kKeysPerLook; ++n) {
        const int flags = orbeline_take_key(buffer.data(), static_cast<int>(buffer.size()));
        if (flags < 0) return;
        keys::Modifiers modifiers;
        modifiers.ctrl = (flags & 1) != 0;
        modifiers.alt = (flags & 2) != 0;
        modifiers.shift = (flags & 4) != 0;
        modifiers.altGr = (flags & 8) != 0;
        KeyText key = keyFromKeyDown(buffer.data(), modifiers);
        if (!key.empty()) arrivals.keys.push_back(std::move(key));
    }
}

bool WebPlatform::canBeSeen() {
    // A desktop window with fewer than 640x400 device pixels for the screen
    // would show it cut or blurred (web/shell.html, tooSmall); a phone on
    // its side, too small to read (web/touch.js, sideways).
    if (shared_[kLayout] != seenLayout_) {
        seenLayout_ = shared_[kLayout];
        seen_ = orbeline_too_small() == 0;
    }
    return seen_;
}

void WebPlatform::show(const TextScreen& screen, bool cursorOn, bool whole) {
    // The keys change with the screen, before it is fitted to what they
    // leave of the window (the page lays out again at once when they do).
    const bool changed = screen.revision() != textRevision_;
    if (changed || static_cast<int>(awaited_) != awaitedShown_) {
        awaitedShown_ = static_cast<int>(awaited_);
        orbeline_awaiting(awaitedShown_, changed ? 1 : 0);
    }
    const int layout = shared_[kLayout];
    if (layout != layout_) {
        layout_ = layout;
        const pixels::Fit fit = pixels::fitWindow(orbeline_view_width(), orbeline_view_height());
        if (fit.font != pixels_.size()) pixels_.setSize(fit.font);
        orbeline_place(fit.x, fit.y, fit.width, fit.height);
        whole = true;
    }
    const int notice = canBeSeen() ? 0 : 1;
    if (notice != noticeShown_) orbeline_notice(notice);
    noticeShown_ = notice;
    const bool cursor = cursorOn && !ended_;
    // Every frame is painted before the next replaces it: the browser
    // paints only when the page's code gives way, and a list of a few polls
    // would otherwise never show.
    if (shared_[kPainted] == 0) orbeline_await_paint();
    pixels_.update(screen, cursor);
    const pixels::Image& image = pixels_.image();
    // Exactly what the pixel screen changed (of a blink, the cursor's lines
    // alone); everything after a change of layout.
    const pixels::PixelScreen::Box box =
        whole ? pixels::PixelScreen::Box{0, 0, image.width, image.height} : pixels_.changed();
    if (box.height > 0)
        orbeline_draw(image.pixels.data() +
                          static_cast<std::size_t>(box.y) * static_cast<std::size_t>(image.width),
                      image.width, image.height, box.x, box.y, box.width, box.height);
    if (whole || screen.revision() != textRevision_)
        orbeline_text(screenText(screen).c_str(), screen.width(), screen.cursorRow(),
                      screen.cursorColumn(), !ended_ && screen.cursorVisible() ? 1 : 0);
    textRevision_ = screen.revision();
}

void WebPlatform::ring() {
    orbeline_beep();
}

void WebPlatform::showEnding(const std::string& utf8Line) {
    // Nothing reads the keyboard any more: no cursor invites a key.
    ended_ = true;
    stopBlinking();
    orbeline_ending(utf8Line.c_str());
    redraw();
    if (screen()) present(*screen());
    // The page stays: the screen keeps fitting the window, keys are dropped.
    std::deque<KeyText> dropped;
    for (;;) {
        waitForKeys();
        takeKeys(dropped);
        dropped.clear();
    }
}

}  // namespace orbeline::web
