#include "window/window_system.hpp"

#include <SDL_syswm.h>
#ifdef ORBELINE_WINDOW_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/journal.hpp"

namespace orbeline::window::desktop {

namespace {

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Whether the Wayland compositor named by WAYLAND_DISPLAY answers and offers
// a seat (a keyboard, a mouse): SDL 2's Wayland driver crashes during its
// start-up under one that offers none. Asked through libwayland-client,
// loaded only for the question. Unknown (no library) counts as yes.
enum class Compositor { Usable, NoSeat, Absent };

struct WaylandClient {
    void* library = nullptr;
    void* (*connect)(const char*) = nullptr;
    void (*disconnect)(void*) = nullptr;
    int (*roundtrip)(void*) = nullptr;
    void* (*marshalConstructor)(void*, std::uint32_t, const void*, ...) = nullptr;
    int (*addListener)(void*, void (**)(void), void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    const void* registryInterface = nullptr;

    bool load() {
        library = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) return false;
        const auto find = [&](auto& to, const char* name) {
            to = reinterpret_cast<std::remove_reference_t<decltype(to)>>(::dlsym(library, name));
            return to != nullptr;
        };
        return find(connect, "wl_display_connect") && find(disconnect, "wl_display_disconnect") &&
               find(roundtrip, "wl_display_roundtrip") &&
               find(marshalConstructor, "wl_proxy_marshal_constructor") &&
               find(addListener, "wl_proxy_add_listener") && find(destroy, "wl_proxy_destroy") &&
               (registryInterface = ::dlsym(library, "wl_registry_interface")) != nullptr;
    }
};

bool gSeatSeen = false;

void onGlobal(void*, void*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::string_view(interface) == "wl_seat") gSeatSeen = true;
}
void onGlobalRemove(void*, void*, std::uint32_t) {}

Compositor askCompositor() {
    // A socket named relative to a runtime folder that is not set: nowhere
    // to connect (libwayland would say so in English).
    const char* name = variable("WAYLAND_DISPLAY");
    if (name != nullptr && name[0] != '/' && variable("XDG_RUNTIME_DIR") == nullptr)
        return Compositor::Absent;
    WaylandClient client;
    // The library stays loaded: SDL loads the same one.
    if (!client.load()) {
        journal::record("fenêtre",
                        "libwayland-client absente : le bureau Wayland n'est pas "
                        "interrogé");
        return Compositor::Usable;
    }
    void* display = client.connect(nullptr);
    if (display == nullptr) return Compositor::Absent;
    constexpr std::uint32_t kGetRegistry = 1;  // wl_display.get_registry
    void* registry =
        client.marshalConstructor(display, kGetRegistry, client.registryInterface, nullptr);
    // wl_registry's listener: global, then global_remove.
    static void (*listener[2])(void) = {reinterpret_cast<void (*)(void)>(&onGlobal),
                                        reinterpret_cast<void (*)(void)>(&onGlobalRemove)};
    gSeatSeen = false;
    bool answered = false;
    if (registry != nullptr && client.addListener(registry, listener, nullptr) == 0)
        answered = client.roundtrip(display) >= 0;
    if (registry != nullptr) client.destroy(registry);
    client.disconnect(display);
    if (!answered) return Compositor::Absent;
    return gSeatSeen ? Compositor::Usable : Compositor::NoSeat;
}

// What the last videoDrivers() found of Wayland, for videoRefusal().
Compositor gWayland = Compositor::Usable;

}  // namespace

std::optional<std::string> videoDrivers() {
    const char* wayland = variable("WAYLAND_DISPLAY");
    gWayland = Compositor::Usable;
    if (const char* chosen = variable("SDL_VIDEODRIVER")) {
        // The user's choice wins, but not into SDL's crash.
        if (std::string_view(chosen) == "wayland" && wayland != nullptr) gWayland = askCompositor();
        if (gWayland == Compositor::NoSeat) return std::nullopt;
        return std::string();
    }
    const bool haveX = variable("DISPLAY") != nullptr;
    std::string drivers = haveX ? "x11" : "";
    if (wayland != nullptr) {
        // Asked with X there too: SDL goes on to Wayland when X does not
        // answer (a DISPLAY left from another session).
        gWayland = askCompositor();
        if (gWayland == Compositor::Usable) drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    if (drivers.empty()) return std::nullopt;
    return drivers;
}

std::string videoRefusal() {
    const char* wayland = variable("WAYLAND_DISPLAY");
    const char* x = variable("DISPLAY");
    const bool xTried = x != nullptr && variable("SDL_VIDEODRIVER") == nullptr;
    if (gWayland == Compositor::NoSeat && wayland != nullptr)
        return (xTried ? std::string("l'affichage ") + x + " ne répond pas et le "
                       : std::string("le ")) +
               "bureau Wayland " + wayland + " n'offre ni clavier ni souris";
    if (const char* chosen = variable("SDL_VIDEODRIVER"))
        return std::string("le pilote vidéo « ") + chosen +
               " » demandé par SDL_VIDEODRIVER ne fonctionne pas ici";
    if (wayland != nullptr && x == nullptr)
        return std::string("l'affichage Wayland ") + wayland + " ne répond pas";
    if (x != nullptr && wayland != nullptr)
        return std::string("ni l'affichage ") + x + " ni l'affichage Wayland " + wayland +
               " ne répondent";
    if (x != nullptr) return std::string("l'affichage ") + x + " ne répond pas";
    return "aucun affichage graphique";
}

namespace {

// Where Debian's and the other distributions' libdecor look for plugins
// (libdecor's own folder, per architecture), or the user's choice.
bool decorationPluginInstalled() {
    std::vector<std::string> folders;
    // libdecor then looks there only.
    if (const char* chosen = variable("LIBDECOR_PLUGIN_DIR")) folders.emplace_back(chosen);
    for (const char* lib : {"/usr/lib", "/usr/lib64", "/usr/local/lib"}) {
        if (!folders.empty()) break;
        folders.push_back(std::string(lib) + "/libdecor/plugins-1");
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(lib, error))
            if (entry.is_directory(error))
                folders.push_back(entry.path().string() + "/libdecor/plugins-1");
    }
    for (const std::string& folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".so") return true;
    }
    return false;
}

}  // namespace

void prepareDecorations() {
    if (variable("WAYLAND_DISPLAY") == nullptr || decorationPluginInstalled()) return;
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    journal::record("fenêtre",
                    "aucun greffon libdecor : sous Wayland la fenêtre n'a pas de barre de titre "
                    "(paquet libdecor-0-plugin-1-cairo)");
}

bool onWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string_view(driver) == "wayland";
}

void settleAndShow(SDL_Window* window, int minimumWidth, int minimumHeight) {
    SDL_SetWindowMinimumSize(window, minimumWidth, minimumHeight);
#ifdef ORBELINE_WINDOW_X11
    // SDL names the window's place as the user's own choice (USPosition),
    // which every window manager obeys: two copies would open exactly on
    // top of each other. Without it the window manager places the window;
    // without a window manager it opens where SDL put it, centred.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        XSizeHints* hints = XAllocSizeHints();
        if (hints == nullptr) journal::record("fenêtre", "XAllocSizeHints a échoué", ENOMEM);
        long supplied = 0;
        if (hints != nullptr &&
            XGetWMNormalHints(display, info.info.x11.window, hints, &supplied)) {
            hints->flags &= ~(USPosition | PPosition);
            XSetWMNormalHints(display, info.info.x11.window, hints);
        }
        if (hints != nullptr) XFree(hints);
    }
#endif
    SDL_ShowWindow(window);
}

namespace {

enum LostCode { kDisplayLost = 1, kWindowLost = 2 };

std::uint32_t gLostType = 0;
bool gLostPushed = false;
bool gLost = false;  // the display or the window, from outside
unsigned long gWindow = 0;
#ifdef ORBELINE_WINDOW_X11
Display* gDisplay = nullptr;  // SDL's main connection, whose loss ends the run in order
#endif

// From inside Xlib (possibly deep in SDL's event pump): only note it and
// queue an event; the platform ends the run from its own code.
void pushLost(int code) {
    if (gLostPushed || gLostType == 0) return;
    gLostPushed = true;
    SDL_Event event{};
    event.type = gLostType;
    event.user.code = code;
    if (SDL_PushEvent(&event) < 0)
        journal::record("fenêtre",
                        std::string("fin de l'affichage non transmise : ") + SDL_GetError());
}

#ifdef ORBELINE_WINDOW_X11
// A request on our window after it was destroyed from outside: Xlib would
// print six lines and exit. Other errors are SDL's to live with, quietly.
int onXError(Display*, XErrorEvent* error) {
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        error->resourceid == gWindow)
        pushLost(kWindowLost);
    return 0;
}

// The connection to the X server is gone (server ended, or the client
// killed with xkill): Xlib would print its English text and exit(1).
int onXIOError(Display* display) {
    gLost = true;
#ifdef ORBELINE_HAVE_XIO_EXIT_HANDLER
    if (display == gDisplay) {
        pushLost(kDisplayLost);
        return 0;
    }
#endif
    // An Xlib that exits once this returns (an old one, or another of
    // SDL's connections, whose exit is Xlib's): the one line now, and out.
    (void)display;
    static constexpr char kLine[] = "orbeline : séance interrompue (l'affichage a disparu).\n";
    [[maybe_unused]] const ssize_t n = ::write(2, kLine, sizeof kLine - 1);
    ::_exit(1);
}

#ifdef ORBELINE_HAVE_XIO_EXIT_HANDLER
// Returning, Xlib lets the program go on, every call on the display now
// failing at once.
void onXIOErrorExit(Display*, void*) {}
#endif
#endif

}  // namespace

void watchDisplay(SDL_Window* window) {
    if (gLostType == 0) gLostType = SDL_RegisterEvents(1);
    if (gLostType == static_cast<std::uint32_t>(-1)) {
        journal::record("fenêtre", "SDL_RegisterEvents : la perte de l'affichage ne sera pas vue");
        gLostType = 0;
    }
#ifdef ORBELINE_WINDOW_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    gWindow = info.info.x11.window;
    gDisplay = info.info.x11.display;
    // After SDL's own handlers, which they replace (SDL's only restore a
    // changed screen mode, which full screen on the desktop never makes).
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
#ifdef ORBELINE_HAVE_XIO_EXIT_HANDLER
    XSetIOErrorExitHandler(info.info.x11.display, onXIOErrorExit, nullptr);
#endif
    // The raw X events too, to see the window destroyed from outside.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

std::uint32_t lostEvent() {
    return gLostType;
}

bool lost(const SDL_Event& event, std::string& why) {
    if (gLostType != 0 && event.type == gLostType) {
        why =
            event.user.code == kDisplayLost ? "l'affichage a disparu" : "la fenêtre a été détruite";
        gLost = true;
        return true;
    }
#ifdef ORBELINE_WINDOW_X11
    if (event.type == SDL_SYSWMEVENT && event.syswm.msg != nullptr &&
        event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == gWindow && gWindow != 0) {
            why = "la fenêtre a été détruite";
            gLost = true;
            return true;
        }
    }
#endif
    return false;
}

bool waylandLost(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND)
        return false;
    // The library SDL loaded, looked up without loading it again.
    void* library = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return false;
    using GetError = int (*)(void*);
    const auto getError = reinterpret_cast<GetError>(::dlsym(library, "wl_display_get_error"));
    const bool broken = getError != nullptr && getError(info.info.wl.display) != 0;
    ::dlclose(library);
    if (broken) gLost = true;
    return broken;
}

bool lostFromOutside() {
    return gLost;
}

void Pointer::keyTyped(bool fullScreen) {
    if (fullScreen && !hidden_) show(false);
}

void Pointer::mouseMoved() {
    if (hidden_) show(true);
}

void Pointer::fullScreenLeft() {
    if (hidden_) show(true);
}

void Pointer::show(bool on) {
    if (SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE) < 0) {
        journal::record("fenêtre", std::string("SDL_ShowCursor : ") + SDL_GetError());
        return;
    }
    hidden_ = !on;
}

}  // namespace orbeline::window::desktop
