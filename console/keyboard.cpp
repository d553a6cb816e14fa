#include "console/keyboard.hpp"

#include "console/text_screen.hpp"

namespace orbeline {

namespace {
constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr char kEscape = 27;
constexpr char kCursorLeft = 29;
constexpr char kLeftArrowScan = 75;
constexpr std::size_t kLineCapacity = 255;

bool isLeftArrow(const KeyText& key) {
    return key.size() == 2 && key[0] == '\0' && key[1] == kLeftArrowScan;
}
}  // namespace

Keyboard::Keyboard(Platform& platform, TextScreen& screen) : platform_(platform), screen_(screen) {}

void Keyboard::collect() {
    platform_.takeKeys(queue_);
    // A full queue forgets the newest keys.
    while (queue_.size() > kQueueCapacity) queue_.pop_back();
}

KeyText Keyboard::pollKey() {
    return pollKeys(1).key;
}

Keyboard::Polled Keyboard::pollKeys(std::uint64_t most) {
    if (most == 0) most = 1;
    platform_.awaiting(awaited_);
    platform_.present(screen_);
    // A key typed ahead is the first poll's.
    const std::uint64_t polls = platform_.pollSlices(queue_.empty() ? most : 1);
    collect();
    if (queue_.empty()) return {{}, polls};
    KeyText key = std::move(queue_.front());
    queue_.pop_front();
    return {std::move(key), polls};
}

KeyText Keyboard::nextKeyWaiting() {
    platform_.awaiting(awaited_);
    platform_.present(screen_);
    collect();
    while (queue_.empty()) {
        platform_.waitForKeys();
        collect();
    }
    KeyText key = std::move(queue_.front());
    queue_.pop_front();
    return key;
}

KeyText Keyboard::waitKey() {
    KeyText key = nextKeyWaiting();
    // A key without a character is its code 0 alone; the scan code goes with
    // it. A letter CP437 lacks comes as its two letters ("OE" for œ).
    return key[0] == 0 ? key.substr(0, 1) : key;
}

std::size_t Keyboard::pending() {
    collect();
    return queue_.size();
}

void Keyboard::discardTypedAhead() {
    collect();
    queue_.clear();
}

std::string Keyboard::readLine() {
    const Awaiting awaiting(*this, Awaited::Text);
    screen_.printText("?");
    screen_.printText(" ");
    const bool wasVisible = screen_.cursorVisible();
    if (!wasVisible) screen_.setCursorVisible(1);

    std::string line;
    const auto eraseLast = [&] {
        line.pop_back();
        screen_.printText(std::string_view(&kCursorLeft, 1));
        screen_.printText(" ");
        screen_.printText(std::string_view(&kCursorLeft, 1));
    };
    for (;;) {
        const KeyText key = nextKeyWaiting();
        const char code = key.empty() ? '\0' : key[0];
        if (key.size() == 1 && code == kEnter) break;
        if ((key.size() == 1 && code == kBackspace) || isLeftArrow(key)) {
            if (!line.empty()) eraseLast();
        } else if (key.size() == 1 && code == kEscape) {
            while (!line.empty()) eraseLast();
        } else if (line.size() < kLineCapacity) {
            // Control characters take their screen effect; keys without a
            // character add the code 0, an empty cell.
            line += code;
            screen_.printText(std::string_view(&line.back(), 1));
        }
    }
    screen_.setCursorVisible(wasVisible ? 1 : 0);
    screen_.endLine();
    return firstField(line);
}

std::string firstField(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\n')) ++pos;
    if (pos == line.size()) return {};
    if (line[pos] == '"') {
        const std::size_t close = line.find('"', pos + 1);
        return std::string(line.substr(
            pos + 1, close == std::string_view::npos ? std::string_view::npos : close - pos - 1));
    }
    const std::size_t comma = line.find(',', pos);
    return std::string(
        line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
}

}  // namespace orbeline
