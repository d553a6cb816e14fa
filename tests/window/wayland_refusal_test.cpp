// A Wayland compositor that offers no seat (no keyboard, no mouse), as a
// kiosk or a headless one does: SDL 2's Wayland driver crashes during its
// start-up there, so the program refuses it with one French line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <thread>

#include "tests/terminal/pty_harness.hpp"
#include "tests/terminal/refusal.hpp"

namespace orbeline::testing {
namespace {

const std::string kProgram = ORBELINE_BINARY;

// A compositor of one global, wl_compositor, on a socket of its own,
// answering from a thread for the life of the object.
class SeatlessCompositor {
public:
    SeatlessCompositor() {
        char dir[] = "/tmp/orbeline-wayland-XXXXXX";
        if (::mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = dir;
        // libwayland-server makes its socket in XDG_RUNTIME_DIR.
        const char* before = std::getenv("XDG_RUNTIME_DIR");
        if (before != nullptr) saved_ = before;
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        display_ = wl_display_create();
        const char* socket = wl_display_add_socket_auto(display_);
        if (before != nullptr)
            ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        if (socket == nullptr) throw std::runtime_error("no Wayland socket");
        socket_ = socket;
        wl_global_create(display_, &wl_compositor_interface, 4, nullptr,
                         [](wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
                             wl_resource_create(client, &wl_compositor_interface,
                                                static_cast<int>(version), id);
                         });
        loop_ = std::thread([this] {
            wl_event_loop* events = wl_display_get_event_loop(display_);
            while (!stop_) {
                wl_event_loop_dispatch(events, 20);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~SeatlessCompositor() {
        stop_ = true;
        loop_.join();
        wl_display_destroy(display_);
        ::rmdir(dir_.c_str());
    }
    const std::string& socket() const { return socket_; }
    const std::string& runtimeDir() const { return dir_; }

private:
    std::string dir_, saved_, socket_;
    wl_display* display_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread loop_;
};

TEST(WindowWayland, ACompositorWithoutASeatIsRefusedWithOneFrenchLineNotACrash) {
    SeatlessCompositor compositor;
    // SDL's own choice, and the user's choice of its Wayland driver.
    for (const char* driver : {"", "wayland"}) {
        const Refusal refusal{
            driver[0] == '\0' ? "chosen_by_the_program" : "SDL_VIDEODRIVER=wayland",
            {"--fenetre"},
            {{"DISPLAY", ""},
             {"WAYLAND_DISPLAY", compositor.socket()},
             {"XDG_RUNTIME_DIR", compositor.runtimeDir()},
             {"SDL_VIDEODRIVER", driver},
             {"ASAN_OPTIONS", "detect_leaks=0"}},
            "n'offre ni clavier ni souris"};
        const Captured run = expectRefused(kProgram, refusal);
        EXPECT_EQ(run.err.rfind("orbeline : la fenêtre ne s'ouvre pas (le bureau Wayland ", 0), 0u)
            << run.err;
    }
}

// X named but not there, and the compositor without a seat beside it:
// SDL, finding no X, would go on to Wayland and crash (status 139). Both
// reasons are said.
TEST(WindowWayland, ADeadXServerBesideACompositorWithoutASeatIsRefusedNotACrash) {
    SeatlessCompositor compositor;
    const Refusal refusal{"dead_X_and_seatless_Wayland",
                          {"--fenetre"},
                          {{"DISPLAY", ":987"},
                           {"WAYLAND_DISPLAY", compositor.socket()},
                           {"XDG_RUNTIME_DIR", compositor.runtimeDir()},
                           {"SDL_VIDEODRIVER", ""},
                           {"ASAN_OPTIONS", "detect_leaks=0"}},
                          "n'offre ni clavier ni souris"};
    const Captured run = expectRefused(kProgram, refusal);
    EXPECT_EQ(run.err, "orbeline : la fenêtre ne s'ouvre pas (l'affichage :987 ne répond pas et le "
                       "bureau Wayland " +
                           compositor.socket() +
                           " n'offre ni clavier ni souris) ; lancez orbeline --terminal dans un "
                           "terminal.\n");
}

}  // namespace
}  // namespace orbeline::testing
