// What a key means where a screen waits for a number, and what an accented
// letter becomes in a name: decided once here, for every front-end, from the
// CP437 code the key arrived as.
#pragma once

#include <string>
#include <string_view>

#include "console/platform.hpp"

namespace orbeline {

// The number rows of French and Belgian AZERTY keyboards type & é " ' ( - è
// _ ç à (Belgian and Mac: § for 6, ! for 8) without Shift, and most
// classroom laptops have no keypad: where a screen waits for a number those
// keys are their digits. Any other code is returned as it is.
char numberRowDigit(char code);

// The key as a screen that waits for a number reads it: a number-row key of
// an AZERTY keyboard is its digit; every other key is unchanged.
KeyText numberKey(KeyText key);

// The plain capital of an accented Latin letter of CP437 (é è ê ë to E, à â
// ä å to A, ç to C, î ï ì í to I, ô ö ò ó to O, ù û ü ú to U, ÿ to Y, ñ to N,
// either case); 0 for any other code.
char plainCapital(char code);

// The text with each accented letter as its plain capital, and æ, Æ, ß as
// AE, AE, SS; other codes as they are.
std::string plainCapitals(std::string_view text);

}  // namespace orbeline
