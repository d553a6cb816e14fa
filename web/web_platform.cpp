#include "web/web_platform.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "console/cp437.hpp"
#include "console/text_screen.hpp"
#include "web/web_keys.hpp"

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
EM_JS(void, orbeline_place, (int x, int y, int width, int height), {
    Orbeline.place(x, y, width, height);
});
EM_JS(void, orbeline_draw, (const void* rgba, int width, int height), {
    Orbeline.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, orbeline_text, (const char* utf8, int width, int row, int column, int visible), {
    Orbeline.text(UTF8ToString(utf8), width, row, column, visible !== 0);
});
EM_JS(void, orbeline_beep, (), { Orbeline.beep(); });
EM_JS(void, orbeline_ending, (const char* utf8), { Orbeline.ending(UTF8ToString(utf8)); });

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

WebPlatform::WebPlatform() { orbeline_share(shared_.data()); }

bool WebPlatform::cursorOn(const TextScreen& screen, Clock::time_point now) const {
    return !ended_ && screen.cursorVisible() && pixels::cursorPhase(now - changedAt_);
}

double WebPlatform::millisToBlink(const TextScreen& screen, Clock::time_point now) const {
    if (!screen.cursorVisible()) return -1;
    // The phase is a function of time: look ahead for its next change.
    const bool on = cursorOn(screen, now);
    constexpr auto kStep = std::chrono::milliseconds(10);
    for (auto ahead = kStep; ahead <= std::chrono::seconds(2); ahead += kStep)
        if (cursorOn(screen, now + ahead) != on) return millisBetween(now, now + ahead);
    return -1;
}

void WebPlatform::draw(const TextScreen& screen, bool force) {
    const int layout = shared_[kLayout];
    const bool refit = layout != layout_;
    if (refit) {
        layout_ = layout;
        const pixels::Fit fit = pixels::fitWindow(orbeline_view_width(), orbeline_view_height());
        if (fit.font != pixels_.size()) pixels_.setSize(fit.font);
        orbeline_place(fit.x, fit.y, fit.width, fit.height);
    }
    const bool changed = screen.revision() != shownRevision_;
    // The clock only where the answer can depend on it.
    const bool clocked = changed || screen.cursorVisible();
    const Clock::time_point now = clocked ? Clock::now() : Clock::time_point{};
    if (changed) changedAt_ = now;
    const bool cursor = clocked && cursorOn(screen, now);
    if (!changed && !refit && !force && cursor == shownCursor_) return;
    // Every frame is painted before the next replaces it: the browser
    // paints only when the page's code gives way, and a list of a few polls
    // would otherwise never show.
    if (shared_[kPainted] == 0) orbeline_await_paint();
    if (pixels_.update(screen, cursor) || refit || force) {
        const pixels::Image& image = pixels_.image();
        orbeline_draw(image.pixels.data(), image.width, image.height);
    }
    if (changed || force) {
        orbeline_text(screenText(screen).c_str(), screen.width(), screen.cursorRow(),
                      screen.cursorColumn(), !ended_ && screen.cursorVisible() ? 1 : 0);
    }
    shownRevision_ = screen.revision();
    shownCursor_ = cursor;
}

void WebPlatform::present(const TextScreen& screen) {
    const bool first = screen_ == nullptr;
    screen_ = &screen;
    draw(screen, first);
}

void WebPlatform::takeKeys(std::deque<KeyText>& queue) {
    if (shared_[kKeys] == 0) return;
    std::array<char, 64> buffer{};
    for (;;) {
        const int flags = orbeline_take_key(buffer.data(), static_cast<int>(buffer.size()));
        if (flags < 0) return;
        keys::Modifiers modifiers;
        modifiers.ctrl = (flags & 1) != 0;
        modifiers.alt = (flags & 2) != 0;
        modifiers.shift = (flags & 4) != 0;
        modifiers.altGr = (flags & 8) != 0;
        KeyText key = keyFromKeyDown(buffer.data(), modifiers);
        if (!key.empty()) queue.push_back(std::move(key));
    }
}

void WebPlatform::waitForKeys() {
    schedule_.restart();
    catchingUp_ = false;
    while (shared_[kKeys] == 0) {
        // Awake only when the cursor blinks or the page changes size.
        const double blink = screen_ ? millisToBlink(*screen_, Clock::now()) : -1;
        orbeline_sleep(blink, 1);
        if (screen_) draw(*screen_, false);
    }
}

void WebPlatform::pollSlice() {
    // Polls keep to an absolute schedule. When the browser wakes one of our
    // sleeps late (a hidden page's slowed timers, a busy page), the polls
    // that follow return at once until they are back on time, so a list
    // still lasts N slices: meanwhile the schedule is told it is on time,
    // or it would start afresh as after a stopped or busy program.
    const Clock::time_point now = Clock::now();
    if (catchingUp_ && !(schedule_.running() && now > lastDeadline_ + pacing::kPollSlice))
        catchingUp_ = false;
    const pacing::PollSchedule::Step step = schedule_.next(catchingUp_ ? lastDeadline_ : now);
    lastDeadline_ = step.deadline;
    Clock::time_point back = now;
    if (step.sleep) {
        orbeline_sleep(millisBetween(now, step.deadline), 1);
        back = Clock::now();
        if (back - step.deadline > kSleepAhead) catchingUp_ = true;
        if (screen_) draw(*screen_, false);
    }
    // A poll that returns ahead of its deadline counts as returned at the
    // start of its slice: a pause of the page between two polls (its
    // garbage collector, another task) then starts the schedule afresh only
    // once it has eaten the advance, instead of dropping it and ending the
    // list early.
    schedule_.returned(catchingUp_ ? step.deadline
                                   : std::max(back, step.deadline - pacing::kPollSlice));
}

std::uint32_t WebPlatform::tickCount() {
    return static_cast<std::uint32_t>(pacing::ticksAt(Clock::now().time_since_epoch()));
}

void WebPlatform::waitTickChange(std::uint32_t seen) {
    schedule_.restart();
    catchingUp_ = false;
    while (tickCount() == seen) {
        const auto next = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            pacing::tickStart(pacing::ticksAt(Clock::now().time_since_epoch()) + 1)));
        orbeline_sleep(std::max(0.0, millisBetween(Clock::now(), next)), 0);
        if (screen_) draw(*screen_, false);
    }
}

void WebPlatform::beep() { orbeline_beep(); }

void WebPlatform::showEnding(const std::string& utf8Line) {
    // Nothing reads the keyboard any more: no cursor invites a key.
    ended_ = true;
    orbeline_ending(utf8Line.c_str());
    if (screen_) draw(*screen_, true);
    // The page stays: the screen keeps fitting the window, keys are dropped.
    std::deque<KeyText> dropped;
    for (;;) {
        orbeline_sleep(-1, 1);
        takeKeys(dropped);
        dropped.clear();
        if (screen_) draw(*screen_, false);
    }
}

}  // namespace orbeline::web
