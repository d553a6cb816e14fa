// A failed invariant aborts, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/scripted_platform.hpp"

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The bytes as keys: a 0 byte and the one after it make a key without a
// character (code 0 and a scan code), every other byte is one key.
inline void scriptKeys(orbeline::testing::ScriptedPlatform& platform, const std::uint8_t* data,
                       std::size_t from, std::size_t size) {
    for (std::size_t i = from; i < size; ++i) {
        if (data[i] == 0 && i + 1 < size) {
            platform.press(std::string{'\0', static_cast<char>(data[++i])});
        } else {
            platform.type(std::string(1, static_cast<char>(data[i])));
        }
    }
}

// The input read a byte at a time; zeros once it is used up.
struct FuzzReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool more() const { return pos < size; }
    int byte() { return pos < size ? data[pos++] : 0; }
};
