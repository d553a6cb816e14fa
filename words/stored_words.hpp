// The stored vocabulary: the fixed table the word bank is loaded from.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace orbeline {

// 1,451 CP437 texts in their fixed order; index 0 of the table is the bank's
// entry 1. The 1,451st is a second "souris" (equal to entry 201) that the
// load never reaches, because it counts 1,450 rather than running to the end.
inline constexpr std::size_t kStoredWordCount = 1451;

std::span<const std::string_view, kStoredWordCount> storedWords();

}  // namespace orbeline
