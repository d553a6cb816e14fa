// Loads a desktop entry the way the menus of GNOME, Xfce, MATE, Cinnamon and
// every other desktop that reads them through GLib do, and prints what such
// a menu learns of it, one "key=value" a line, for check-desktop-entry.sh:
//   loaded=0|1, shown=0|1, category=C (one line each), commandline=...,
//   argv=A (one line each, the command line split as GLib launches it),
//   action=ID:NAME and action-exec=ID:COMMAND (one line each, the actions a
//   menu offers beside the entry).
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
    // A menu shows each action by its name; its command line is the
    // entry's own group of the file, which GLib runs as it is.
    GKeyFile* file = g_key_file_new();
    const bool read = g_key_file_load_from_file(file, argv[1], G_KEY_FILE_NONE, nullptr);
    for (const gchar* const* id = g_desktop_app_info_list_actions(info); *id != nullptr; ++id) {
        gchar* name = g_desktop_app_info_get_action_name(info, *id);
        std::printf("action=%s:%s\n", *id, name != nullptr ? name : "");
        g_free(name);
        gchar* group = g_strconcat("Desktop Action ", *id, nullptr);
        gchar* exec = read ? g_key_file_get_string(file, group, "Exec", nullptr) : nullptr;
        std::printf("action-exec=%s:%s\n", *id, exec != nullptr ? exec : "");
        g_free(exec);
        g_free(group);
    }
    g_key_file_free(file);
    g_object_unref(info);
    return 0;
}
