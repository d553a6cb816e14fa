#include "console/console.hpp"

#include <cmath>

namespace orbeline {

namespace {
// Ticks of the PC timer per second: 1193180 / 65536.
constexpr long double kTicksPerSecond = 18.20648193359375L;
constexpr int kStartWidth = 80;
}  // namespace

long long pauseTicks(long double seconds) {
    if (std::isnan(seconds) || seconds < 0 || seconds > 86400)
        stopWithRunError(kInvalidArgument, Place::Pause);
    // Ties go to the even count, as the default rounding mode does.
    return static_cast<long long>(std::nearbyint(seconds * kTicksPerSecond));
}

void Console::pause(long double seconds) {
    const long long ticks = pauseTicks(seconds);
    // What was printed shows during the pause.
    platform_.awaiting(Awaited::Nothing);
    platform_.present(screen);
    for (long long i = 0; i < ticks; ++i) {
        const std::uint32_t seen = platform_.tickCount();
        platform_.waitTickChange(seen);
    }
}

std::string runErrorText(const RunError& error) {
    return "Erreur" + formatNumber(error.code) +
           " au cpt-pgm :" + formatNumber(static_cast<int>(error.place));
}

void Console::reportRunError(const RunError& error) {
    screen.setColors(7, 0);
    screen.endLine();
    screen.printText("Erreur");
    screen.printNumber(error.code);
    screen.printText(" au cpt-pgm :");
    screen.printNumber(static_cast<int>(error.place));
    finish();
}

void Console::finish() {
    if (screen.width() != kStartWidth) screen.setWidth(kStartWidth);
    platform_.present(screen);
}

}  // namespace orbeline
