#include "notebook/session_id.hpp"

#include <algorithm>
#include <cstdio>

namespace orbeline::notebook {
namespace {

std::string randomPart(std::uint64_t random) {
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kRandomAlphabet[random & 31u];
        random >>= 5;
    }
    return text;
}

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string sessionId(const std::tm& localStart, std::uint64_t random) {
    char start[32];
    std::snprintf(start, sizeof start, "%04d%02d%02d-%02d%02d%02d", localStart.tm_year + 1900,
                  localStart.tm_mon + 1, localStart.tm_mday, localStart.tm_hour, localStart.tm_min,
                  localStart.tm_sec);
    return std::string(start) + "-" + randomPart(random);
}

std::string deviceId(std::uint64_t random) {
    return randomPart(random);
}

std::optional<SessionIdParts> parseSessionId(std::string_view id) {
    if (id.size() < 17 || id[8] != '-' || id[15] != '-') return std::nullopt;
    if (!digits(id.substr(0, 8)) || !digits(id.substr(9, 6))) return std::nullopt;
    const std::string_view device = id.substr(16);
    const bool random = device.size() == 8 && std::all_of(device.begin(), device.end(), [](char c) {
                            return kRandomAlphabet.find(c) != std::string_view::npos;
                        });
    if (!random && !digits(device) && device != "page") return std::nullopt;
    return SessionIdParts{std::string(id.substr(0, 15)), std::string(device)};
}

}  // namespace orbeline::notebook
