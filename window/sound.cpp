#include "window/sound.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace orbeline::window::sound {

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// An ALSA playback device: /dev/snd/pcmC0D0p and the like.
bool alsaPlayback() {
    DIR* dir = ::opendir("/dev/snd");
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.starts_with("pcm") && name.ends_with("p")) found = true;
    }
    ::closedir(dir);
    return found;
}

void quietHandler(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints every failed look-up of its configuration ("cannot find
// card '0'"...), eight lines for one missing card; a handler of our own
// keeps them quiet. The library stays loaded: SDL loads the same one.
void quietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* library = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    const auto set = reinterpret_cast<SetHandler>(::dlsym(library, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&quietHandler);
}

}  // namespace

bool deviceLikely() {
    bool likely = variable("SDL_AUDIODRIVER") != nullptr || variable("PULSE_SERVER") != nullptr ||
                  alsaPlayback() || exists("/dev/dsp");
    if (const char* runtime = variable("XDG_RUNTIME_DIR")) {
        const std::string dir(runtime);
        likely = likely || exists(dir + "/pulse/native") || exists(dir + "/pipewire-0");
    }
    if (likely) quietAlsa();
    return likely;
}

}  // namespace orbeline::window::sound
