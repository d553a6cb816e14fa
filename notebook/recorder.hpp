// The notebook as the program's trial sink: each trial and each end of an
// evaluation becomes a row handed to a store, which stamps the date and
// keeps it (a file, the browser's storage, a test's vector).
#pragma once

#include <string>

#include "exercises/trial_sink.hpp"
#include "notebook/levels.hpp"
#include "notebook/row.hpp"

namespace orbeline::notebook {

class RowStore {
public:
    virtual ~RowStore() = default;
    // The row, its date still empty.
    virtual void append(Row row) = 0;
};

class Recorder : public TrialSink {
public:
    Recorder(std::string session, RowStore& store, int pollsPerSecond)
        : session_(std::move(session)), store_(store), pollsPerSecond_(pollsPerSecond) {}
    void trialEnded(const PupilRecord& pupil, float bankLimit, const TrialFacts& facts) override;
    void evaluationEnded(const PupilRecord& pupil, float bankLimit) override;
    // Whether the front-end draws the letters apart for a pupil whose plan
    // asks for it (the window and the page; a terminal cannot): the rows say
    // so only where it was drawn.
    void setSpacedLettersDrawn(bool drawn) { spacedLettersDrawn_ = drawn; }
    // The levels given back later in this run learn each evaluation's end.
    void tell(LastLevels* levels) { levels_ = levels; }

private:
    std::string session_;
    RowStore& store_;
    int pollsPerSecond_;
    bool spacedLettersDrawn_ = false;
    LastLevels* levels_ = nullptr;
};

}  // namespace orbeline::notebook
