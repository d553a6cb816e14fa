// The sound device for the bell: looked for quietly, and not opened at all
// where there is clearly none, so that a machine without sound says
// nothing (the sound libraries' own messages would go to the error output).
#pragma once

namespace orbeline::window::sound {

// Whether a sound device may be there: a sound server's socket, an ALSA or
// OSS device node, or a driver the user chose (SDL_AUDIODRIVER). When
// there may be one, ALSA is told to keep its messages to itself first, as
// SDL falls back to it.
bool deviceLikely();

}  // namespace orbeline::window::sound
