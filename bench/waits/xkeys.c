/* Types keys into the focused window of an X display through XTest:
   xkeys DISPLAY KEYSYM...  (e.g. "a" "Return" "space"). For bench/waits. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* d = XOpenDisplay(argv[1]);
    if (!d) return 1;
    for (int i = 2; i < argc; ++i) {
        KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[i]));
        if (!code) { fprintf(stderr, "no key %s\n", argv[i]); continue; }
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        usleep(30000);
    }
    XCloseDisplay(d);
    return 0;
}
