// Loads a desktop entry the way the menus of GNOME, Xfce, MATE, Cinnamon and
// every other desktop that reads them through GLib do, and prints what such
// a menu learns of it, one "key=value" a line, for check-desktop-entry.sh:
//   loaded=0|1, shown=0|1, category=C (one line each), commandline=...,
//   argv=A (one line each, the command line split as GLib launches it).
// GLib drops an entry whose TryExec names no program on PATH: loaded=0.
#include <gio/gdesktopappinfo.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.desktop\n", argv[0]);
        return 2;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(argv[1]);
    if (info == nullptr) {
        std::printf("loaded=0\n");
        return 0;
    }
    GAppInfo* app = G_APP_INFO(info);
    std::printf("loaded=1\nshown=%d\n", g_app_info_should_show(app) ? 1 : 0);
    const char* categories = g_desktop_app_info_get_categories(info);
    if (categories != nullptr) {
        gchar** each = g_strsplit(categories, ";", -1);
        for (gchar** c = each; *c != nullptr; ++c)
            if (**c != '\0') std::printf("category=%s\n", *c);
        g_strfreev(each);
    }
    const char* commandline = g_app_info_get_commandline(app);
    std::printf("commandline=%s\n", commandline != nullptr ? commandline : "");
    gchar** words = nullptr;
    if (commandline != nullptr && g_shell_parse_argv(commandline, nullptr, &words, nullptr)) {
        for (gchar** w = words; *w != nullptr; ++w) std::printf("argv=%s\n", *w);
        g_strfreev(words);
    }
    g_object_unref(info);
    return 0;
}
