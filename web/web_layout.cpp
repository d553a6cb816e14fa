// What the page's layout asks the program (web/touch.js): the picture that
// fitWindow gives a space of the page, so that the page shares the window
// between the screen and the on-screen keys with the sizes the program will
// draw at.
#include <emscripten.h>

#include "platform/pixel_screen.hpp"

// The picture's width and height in device pixels, as width * 65536 + height.
extern "C" EMSCRIPTEN_KEEPALIVE int orbeline_fit(int width, int height) {
    const orbeline::pixels::Fit fit = orbeline::pixels::fitWindow(width, height);
    return fit.width * 65536 + fit.height;
}
