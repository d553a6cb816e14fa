#include "notebook/period.hpp"

namespace orbeline::notebook {

namespace {

bool digits(std::string_view text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int field(std::string_view text, std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

bool written(std::string_view text) {
    return text.size() == 10 && digits(text, 0, 4) && text[4] == '-' && digits(text, 5, 2) &&
           text[7] == '-' && digits(text, 8, 2);
}

std::string refusalOf(std::string_view option, const std::string& day) {
    if (!written(day))
        return "« " + day + " » après " + std::string(option) +
               " n'est pas une date écrite AAAA-MM-JJ (par exemple " + std::string(option) +
               " 2026-11-02)";
    return "le " + day.substr(8, 2) + "/" + day.substr(5, 2) + "/" + day.substr(0, 4) + " (après " +
           std::string(option) + ") n'est pas un jour du calendrier";
}

}  // namespace

bool isDay(std::string_view text) {
    if (!written(text)) return false;
    const int year = field(text, 0, 4), month = field(text, 5, 2), day = field(text, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string periodRefusal(const Period& period, bool withReport) {
    constexpr std::string_view kHelp = " (orbeline --help donne les options)";
    if (period.whole()) return {};
    if (!withReport) return "--du et --au vont avec --bilan FICHIER" + std::string(kHelp);
    if (!period.from.empty() && !isDay(period.from))
        return refusalOf("--du", period.from) + std::string(kHelp);
    if (!period.to.empty() && !isDay(period.to))
        return refusalOf("--au", period.to) + std::string(kHelp);
    if (!period.from.empty() && !period.to.empty() && period.from > period.to)
        return "la période est vide : --du " + period.from + " vient après --au " + period.to;
    return {};
}

}  // namespace orbeline::notebook
