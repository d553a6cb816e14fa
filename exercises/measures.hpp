// The measures of a pupil's learning plan, as the teacher set them on the
// class list: more time for every list, and wide gaps between the letters of
// the cue and the list. Read once at sign-in and carried in the pupil's
// record; the exercises never ask for them anywhere else.
#pragma once

#include <string_view>

namespace orbeline {

// How much longer each list stays: nothing, a quarter, a third or a half.
enum class ExtraTime { None, Quarter, Third, Half };

struct Measures {
    ExtraTime extraTime = ExtraTime::None;
    // The window and the page draw the cue's and the list's letters apart;
    // a terminal cannot and shows them as usual.
    bool spacedLetters = false;
    bool operator==(const Measures&) const = default;
};

// A list's poll budget with the extra time: the budget times 5/4, 4/3 or 3/2,
// rounded down to whole polls (at least one); the budget itself without.
float budgetWithExtraTime(float pollBudget, ExtraTime extraTime);

// Where sign-in finds a pupil's measures: the class list the program was
// given at the start. A name it does not know has none.
class MeasuresLookup {
public:
    virtual ~MeasuresLookup() = default;
    // `name` as the sign-in gives it: capitals without accents, in CP437.
    virtual Measures measuresOf(std::string_view name) const = 0;
};

}  // namespace orbeline
