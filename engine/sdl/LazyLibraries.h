#pragma once
// SDL_image and SDL_mixer, opened the first time they are needed rather than by the loader at
// start-up: with their codecs they are two dozen shared objects, and a headless run without a
// screenshot, or one that never plays a sound, needs neither. Once opened, a library stays
// for the rest of the process.

#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

namespace ovl {

struct ImageApi {
  decltype(&IMG_Init) Init = nullptr;
  decltype(&IMG_Quit) Quit = nullptr;
  decltype(&IMG_SavePNG_RW) SavePNG_RW = nullptr;
  decltype(&IMG_SaveJPG_RW) SaveJPG_RW = nullptr;
};

struct MixerApi {
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_Volume) Volume = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
};

// Null, with *error set when error is not null, if the library or one of its functions is
// missing; the same answer every time after the first call.
const ImageApi* LoadImageApi(std::string* error = nullptr);
const MixerApi* LoadMixerApi(std::string* error = nullptr);

}  // namespace ovl
