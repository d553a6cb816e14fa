#include "notebook/recorder.hpp"

namespace orbeline::notebook {

void Recorder::trialEnded(const PupilRecord& pupil, float bankLimit, const TrialFacts& facts) {
    store_.append(
        trialRow(session_, pupil, bankLimit, facts, pollsPerSecond_, spacedLettersDrawn_));
}

void Recorder::evaluationEnded(const PupilRecord& pupil, float bankLimit) {
    Row row = evaluationEndRow(session_, pupil, bankLimit, spacedLettersDrawn_);
    if (levels_ != nullptr) levels_->written(row);
    store_.append(std::move(row));
}

}  // namespace orbeline::notebook
