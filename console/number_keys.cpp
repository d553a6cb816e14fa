#include "console/number_keys.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "console/cp437.hpp"

namespace orbeline {

namespace {

// The unshifted keys of the number rows, in CP437, and the digit each key
// has under Shift.
constexpr auto kNumberRow = std::to_array<std::pair<char, char>>({
    {'&', '1'},
    {"é"_cp[0], '2'},
    {'"', '3'},
    {'\'', '4'},
    {'(', '5'},
    {'-', '6'},     // French
    {'\x15', '6'},  // § (CP437 21): Belgian and Mac French
    {"è"_cp[0], '7'},
    {'_', '8'},  // French
    {'!', '8'},  // Belgian and Mac French
    {"ç"_cp[0], '9'},
    {"à"_cp[0], '0'},
});

// CP437's accented Latin letters (codes 128 to 165) and their plain
// capitals; æ, Æ and ß fold to two letters (plainCapitals).
constexpr auto kPlainCapitals = std::to_array<std::pair<std::uint8_t, char>>({
    {128, 'C'},  // Ç
    {129, 'U'},  // ü
    {130, 'E'},  // é
    {131, 'A'},  // â
    {132, 'A'},  // ä
    {133, 'A'},  // à
    {134, 'A'},  // å
    {135, 'C'},  // ç
    {136, 'E'},  // ê
    {137, 'E'},  // ë
    {138, 'E'},  // è
    {139, 'I'},  // ï
    {140, 'I'},  // î
    {141, 'I'},  // ì
    {142, 'A'},  // Ä
    {143, 'A'},  // Å
    {144, 'E'},  // É
    {147, 'O'},  // ô
    {148, 'O'},  // ö
    {149, 'O'},  // ò
    {150, 'U'},  // û
    {151, 'U'},  // ù
    {152, 'Y'},  // ÿ
    {153, 'O'},  // Ö
    {154, 'U'},  // Ü
    {160, 'A'},  // á
    {161, 'I'},  // í
    {162, 'O'},  // ó
    {163, 'U'},  // ú
    {164, 'N'},  // ñ
    {165, 'N'},  // Ñ
});

}  // namespace

char numberRowDigit(char code) {
    for (const auto& [key, digit] : kNumberRow)
        if (key == code) return digit;
    return code;
}

KeyText numberKey(KeyText key) {
    // A key without a character (code 0 and a scan code) is no digit.
    if (key.size() == 1) key[0] = numberRowDigit(key[0]);
    return key;
}

char plainCapital(char code) {
    for (const auto& [accented, plain] : kPlainCapitals)
        if (accented == static_cast<std::uint8_t>(code)) return plain;
    return 0;
}

std::string plainCapitals(std::string_view text) {
    std::string out;
    for (char code : text) {
        if (code == "æ"_cp[0] || code == "Æ"_cp[0])
            out += "AE";
        else if (code == "ß"_cp[0])
            out += "SS";
        else if (plainCapital(code) != 0)
            out += plainCapital(code);
        else
            out += code;
    }
    return out;
}

}  // namespace orbeline
