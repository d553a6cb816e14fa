// The draws a trial should make, worked out apart from the code under test:
// a copy of the generator, and floor(n r) as the integer (n k) div 2^31.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/numbers.hpp"

namespace orbeline::testing {

class ExpectedDraws {
public:
    explicit ExpectedDraws(RandomGenerator generator) : generator_(generator) {}

    // floor(n r) for the next value.
    int wholeBelow(int n) {
        generator_.nextRandom();
        const std::uint64_t k = generator_.state() >> 1;
        return static_cast<int>((static_cast<std::uint64_t>(n) * k) >> 31);
    }
    std::uint64_t draws() const { return generator_.draws(); }
    const RandomGenerator& generator() const { return generator_; }

    // Bank indices of a list of listSize slots.
    std::vector<int> listIndices(int listSize, int bankLimit) {
        std::vector<int> indices;
        for (int i = 0; i < listSize; ++i) indices.push_back(1 + wholeBelow(bankLimit));
        return indices;
    }

    // The target for the given words (slot k is words[k - 1]).
    int target(const std::vector<std::string>& words) {
        const int size = static_cast<int>(words.size());
        for (;;) {
            const int t = 1 + wholeBelow(size);
            if (t == 1 || t == size) continue;
            bool repeated = false;
            for (int k = 1; k <= size; ++k)
                if (k != t && words[static_cast<std::size_t>(k - 1)] ==
                                  words[static_cast<std::size_t>(t - 1)])
                    repeated = true;
            if (!repeated) return t;
        }
    }

private:
    RandomGenerator generator_;
};

}  // namespace orbeline::testing
