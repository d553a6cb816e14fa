#include "platform/journal.hpp"

#include <cstring>
#include <deque>
#include <mutex>

namespace orbeline::journal {
namespace {

struct State {
    std::mutex lock;
    Sink* sink = nullptr;
    std::deque<Entry> kept;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void setSink(Sink* sink) noexcept {
    State& s = state();
    const std::lock_guard guard(s.lock);
    s.sink = sink;
}

void record(std::string_view where, std::string_view what, int error) noexcept {
    try {
        Entry entry{std::string(where), std::string(what), error};
        State& s = state();
        const std::lock_guard guard(s.lock);
        if (s.sink != nullptr) s.sink->write(entry);
        s.kept.push_back(std::move(entry));
        if (s.kept.size() > kKept) s.kept.pop_front();
    } catch (...) {
        // Out of memory while recording a failure: nothing better to do.
    }
}

std::vector<Entry> recent() {
    State& s = state();
    const std::lock_guard guard(s.lock);
    return {s.kept.begin(), s.kept.end()};
}

void clearRecent() noexcept {
    State& s = state();
    const std::lock_guard guard(s.lock);
    s.kept.clear();
}

std::string line(const Entry& entry) {
    std::string text = entry.where + ": " + entry.what;
    if (entry.error != 0) text += std::string(" (") + std::strerror(entry.error) + ")";
    return text;
}

}  // namespace orbeline::journal
