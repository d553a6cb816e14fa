// The window platform measured on an X server (scripts/bench-window starts
// a private Xvfb): the cost of a frame into the window's surface, the pacing of N
// polls against N slices, the CPU time of a list wait and of a pause, and
// the time from a key on the X keyboard to the changed pixels on the screen;
// then the real program's window, a pupil off the class list and on it (each
// on a private Xvfb of its own). Prints Markdown.
//   orbeline_bench_window [--quick] [--listed] [path/to/orbeline]
//   --quick: short runs, to try it out; --listed: the listed pupil alone
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/list_wait.hpp"
#include "bench/pty_pair.hpp"
#include "bench/window_session_bench.hpp"
#include "console/console.hpp"
#include "platform/pacing.hpp"
#include "window/window_platform.hpp"

namespace {

using namespace orbeline;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// A full 80-column screen whose every row differs from the last one's.
void fillScreen(Console& console, int run) {
    console.screen.setWidth(80);
    console.screen.moveCursor(1, 1);
    for (int row = 1; row <= 24; ++row) {
        console.screen.moveCursor(row, 1);
        std::string line;
        for (int column = 0; column < 80; ++column)
            line += static_cast<char>('A' + (row + column + run) % 26);
        console.screen.setColors((row + run) % 15 + 1, 0);
        console.screen.printText(line);
    }
}

void frameCosts(Console& console, window::WindowPlatform& platform, int repeats) {
    std::printf("## Frame costs\n\n");
    std::printf(
        "One frame drawn at 1280x800 (the large font): the pixel screen's update, the copy of "
        "the changed rows into the window's surface (%s: no 3D library), and showing those "
        "rows (shared memory with the X server).\n\n",
        platform.rendererName().c_str());
    std::printf(
        "| frame | runs | pixels (median) | into the surface (median) | to the window (median) | "
        "all (p99) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    const auto report = [&](const char* what, auto&& change) {
        std::vector<double> pixels, upload, show, all;
        for (int r = 0; r < repeats; ++r) {
            change(r);
            const window::WindowPlatform::DrawCost cost = platform.drawNow(console.screen);
            pixels.push_back(Ms(cost.pixels).count());
            upload.push_back(Ms(cost.upload).count());
            show.push_back(Ms(cost.show).count());
            all.push_back(Ms(cost.pixels + cost.upload + cost.show).count());
        }
        std::printf("| %s | %d | %.3f ms | %.3f ms | %.3f ms | %.3f ms |\n", what, repeats,
                    bench::summarise(pixels).median, bench::summarise(upload).median,
                    bench::summarise(show).median, bench::summarise(all).p99);
        std::fflush(stdout);
    };
    report("full screen, every row changed", [&](int r) { fillScreen(console, r); });
    fillScreen(console, 0);
    platform.drawNow(console.screen);
    report("one changed row", [&](int r) {
        console.screen.moveCursor(12, 1 + r % 80);
        console.screen.printText(std::string(1, static_cast<char>('a' + r % 26)));
    });
}

void pacingTable(Console& console, bool quick) {
    std::printf("\n## Poll pacing\n\n");
    std::printf(
        "Error: measured minus nominal visible time of a 40-column list of N polls of 1/%d s, "
        "drawn after a pause, in the window.\n\n",
        pacing::kPollsPerSecond);
    bench::printPacingTable(console, bench::pacingPlan(quick));
}

void waitCosts(Console& console, bool quick) {
    std::printf("\n## CPU time during waits\n\n");
    std::printf("The program's own CPU time (the X server's is not counted).\n\n");
    bench::printWaitCosts(console, quick);
}

// Keys typed on the X keyboard from another connection, as a person types;
// the platform's loop echoes each one on row 12; the time until the window's
// pixels on that row change.
void keyToPixels(Console& console, int keys) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    // The window: the root's child named ORBELINE.
    Window root = 0, parent = 0, *children = nullptr, target = 0;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && target == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr &&
            std::strcmp(name, "ORBELINE") == 0)
            target = children[i];
        if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    if (target == 0) return;
    XSetInputFocus(display, target, RevertToParent, CurrentTime);
    XSync(display, False);

    std::atomic<bool> done{false};
    std::vector<double> latencies;
    std::thread typist([&] {
        const KeyCode a = XKeysymToKeycode(display, XK_a);
        const KeyCode b = XKeysymToKeycode(display, XK_b);
        // Row 12 of a 1280x800 window: 32 pixels high.
        const auto row = [&] {
            XImage* image = XGetImage(display, target, 0, 11 * 32, 1280, 32, AllPlanes, ZPixmap);
            std::string bytes(image->data, static_cast<std::size_t>(image->bytes_per_line) * 32);
            XDestroyImage(image);
            return bytes;
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int k = 0; k < keys; ++k) {
            const std::string before = row();
            const KeyCode key = k % 2 == 0 ? a : b;
            const auto start = Clock::now();
            XTestFakeKeyEvent(display, key, True, CurrentTime);
            XTestFakeKeyEvent(display, key, False, CurrentTime);
            XFlush(display);
            while (row() == before && Clock::now() - start < std::chrono::seconds(2)) {
            }
            latencies.push_back(Ms(Clock::now() - start).count());
            // A person's pace, out of step with the polls.
            std::this_thread::sleep_for(std::chrono::milliseconds(23 + (k * 7) % 31));
        }
        done = true;
    });
    console.screen.setWidth(80);
    console.screen.clearScreen();
    while (!done) {
        const KeyText key = console.keyboard.pollKey();
        if (key.empty()) continue;
        console.screen.moveCursor(12, 1);
        console.screen.printText(key == "a" ? "AAAAAAAAAA" : "BBBBBBBBBB");
    }
    typist.join();
    XCloseDisplay(display);
    const bench::Summary s = bench::summarise(latencies);
    std::printf("\n## Key to changed pixels\n\n");
    std::printf(
        "A key pressed through XTest on the X server, to the window's pixels changed on the "
        "row that echoes it, as read back with XGetImage: %zu keys at a person's pace.\n\n",
        latencies.size());
    std::printf("| keys | median | p99 | worst |\n|---:|---:|---:|---:|\n");
    std::printf("| %zu | %.2f ms | %.2f ms | %.2f ms |\n", latencies.size(), s.median, s.p99,
                s.worst);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, listedOnly = false;
    std::string program = ORBELINE_BINARY;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick")
            quick = true;
        else if (argument == "--listed")
            listedOnly = true;
        else
            program = argument;
    }
    if (!listedOnly) {
        window::WindowOptions options;
        options.width = 1280;
        options.height = 800;
        window::WindowPlatform platform(options);
        Console console(platform);
        frameCosts(console, platform, quick ? 20 : 200);
        pacingTable(console, quick);
        waitCosts(console, quick);
        keyToPixels(console, quick ? 20 : 100);
    }
    try {
        bench::printListedSessions(program, quick ? 3 : 7);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbeline_bench_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
