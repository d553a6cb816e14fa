// The poll budget of every level the program can reach, for both bases, as
// the bits of the stored value: built natively and for the web page, the two
// tables must be the same.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "exercises/search_trial.hpp"

int main() {
    for (const float base : {5000.0f, 3300.0f})
        for (int tenth = -300; tenth <= 1300; tenth += 5) {
            const float level = static_cast<float>(tenth) / 10;
            const float budget = orbeline::computePollBudget(base, level);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &budget, sizeof bits);
            std::printf("%g %g %08x\n", static_cast<double>(base), static_cast<double>(level),
                        static_cast<unsigned>(bits));
        }
    return 0;
}
