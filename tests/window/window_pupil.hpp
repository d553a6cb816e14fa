// A pupil at the window: reads the screens the terminal tests' way, from the
// frames replayed in an emulated terminal. Shared by the window's tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/terminal_pupil.hpp"
#include "tests/window/window_session.hpp"

namespace orbeline::testing {

class WindowPupil {
public:
    explicit WindowPupil(WindowSession& session) : session_(session) {}

    void await(ScreenKind kind) {
        if (!session_.pumpUntil([&] { return kindOf(session_.screen()) == kind; }))
            throw StepFailed(std::string("waited in vain for the ") + nameOf(kind) +
                             " screen; the window shows:\n" + dump(session_.screen()));
    }
    void type(std::string_view keys) { session_.type(keys); }
    // A key on a screen that drops what was typed before it (the intro, the
    // results): a key that lands as its frame goes out counts as typed ahead
    // (a robot is that quick on a loaded machine), so press again while the
    // screen stays, as a pupil would.
    void leave(ScreenKind kind, std::string_view keys) {
        for (int press = 1;; ++press) {
            type(keys);
            if (session_.pumpUntil([&] { return kindOf(session_.screen()) != kind; },
                                   std::chrono::seconds(2)))
                return;
            if (press == 10)
                throw StepFailed(std::string("the ") + nameOf(kind) +
                                 " screen stays after ten keys; the window shows:\n" +
                                 dump(session_.screen()));
        }
    }

    // Title, splash, the teacher's limit (CP unless told) and the intro, up
    // to the name field, as at the terminal.
    void startUpToName(char limit = '1') { testing::startUpToName(*this, limit); }
    // From the name field: a new pupil in a class, up to the activity menu.
    void signInNewFromName(const std::string& name, const std::string& schoolClass) {
        testing::signInNewFromName(*this, name, schoolClass);
    }

    int awaitList(int listSize) {
        ListReading reading;
        if (!session_.pumpUntil([&] {
                reading = readList(session_.screen(), listSize);
                return reading.answer.has_value();
            }))
            throw StepFailed("no complete list; the window shows:\n" + dump(session_.screen()));
        return *reading.answer;
    }

    // The verdict of the frames since `from`: true JUSTE, false FAUX.
    bool awaitVerdict(std::size_t from) {
        std::optional<bool> verdict;
        const auto says = [](const TraceFrame& frame, std::string_view word) {
            for (int row = 1; row <= 25; ++row) {
                std::string text;
                for (int column = 1; column <= frame.image.width; ++column)
                    text += static_cast<char>(frame.image.at(row, column).code);
                if (text.find(word) != std::string::npos) return true;
            }
            return false;
        };
        session_.pumpUntil([&] {
            for (std::size_t i = from; i < session_.frames().size() && !verdict; ++i) {
                if (says(session_.frames()[i], "JUSTE")) verdict = true;
                if (says(session_.frames()[i], "FAUX")) verdict = false;
            }
            return verdict.has_value();
        });
        if (!verdict) throw StepFailed("no verdict; the window shows:\n" + dump(session_.screen()));
        return *verdict;
    }

    // One trial: space once the list is complete, then the cue's number.
    bool answerTrial(int listSize) {
        const int cue = awaitList(listSize);
        type(" ");
        await(ScreenKind::Answer);
        const std::size_t from = session_.frames().size();
        type(std::to_string(cue) + "\r");
        return awaitVerdict(from);
    }

private:
    WindowSession& session_;
};

}  // namespace orbeline::testing
