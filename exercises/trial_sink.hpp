// What the activities tell the outside about each trial and each end of an
// evaluation, for the teacher's class notebook. Only facts the trial itself
// knows (polls, slots, the typed text, levels): no clock, no file.
#pragma once

#include <optional>
#include <string>

namespace orbeline {

struct PupilRecord;

enum class TrialActivity { Evaluation, Training };

struct TrialFacts {
    TrialActivity activity = TrialActivity::Evaluation;
    int trialNumber = 0;  // 1-20 in the evaluation, 1-10 within a training set
    int layout = 0;       // 0 for the evaluation's two columns, else the training Layout
    int listSize = 0;
    long budgetPolls = 0;                 // the polls the list could stay
    std::optional<long> pollsUntilSpace;  // the poll the space came at; none when it ran out
    int targetIndex = 0;
    std::string answerText;  // CP437, as typed
    bool right = false;
    float levelBefore = 0;
    float levelAfter = 0;
};

// Receives the run's facts; the program runs the same with or without one.
class TrialSink {
public:
    virtual ~TrialSink() = default;
    virtual void trialEnded(const PupilRecord& pupil, float bankLimit, const TrialFacts& facts) = 0;
    // After the results screen: the pupil's previousLevel and level are what it showed.
    virtual void evaluationEnded(const PupilRecord& pupil, float bankLimit) = 0;
};

}  // namespace orbeline
