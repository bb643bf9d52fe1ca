// The start-up baseline: the least an SDL program does to show the game's first frame headless.
// It opens what the game opens for that (a software renderer on a 1080 x 1920 surface, SDL_ttf
// with the game's bold face), draws one line of text and a triangle, presents, and quits.
// Usage: ovalith_bare_sdl FONT_DIR

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: ovalith_bare_sdl FONT_DIR\n", stderr);
    return 2;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (renderer == nullptr || TTF_Init() != 0) {
    std::fprintf(stderr, "ovalith_bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  const std::string file = std::string(argv[1]) + "/DejaVuSans-Bold.ttf";
  TTF_Font* font = TTF_OpenFont(file.c_str(), 96);
  SDL_Surface* text = font != nullptr ? TTF_RenderUTF8_Blended(font, "0", SDL_Color{255, 255, 255, 255}) : nullptr;
  SDL_Texture* texture = text != nullptr ? SDL_CreateTextureFromSurface(renderer, text) : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "ovalith_bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 15, 18, 38, 255);
  SDL_RenderClear(renderer);
  const SDL_Vertex triangle[3] = {{{540, 700}, {255, 160, 60, 255}, {0, 0}},
                                  {{840, 1200}, {255, 160, 60, 255}, {0, 0}},
                                  {{240, 1200}, {255, 160, 60, 255}, {0, 0}}};
  SDL_RenderGeometry(renderer, nullptr, triangle, 3, nullptr, 0);
  const SDL_Rect where{540 - text->w / 2, 200, text->w, text->h};
  SDL_RenderCopy(renderer, texture, nullptr, &where);
  SDL_RenderPresent(renderer);

  SDL_DestroyTexture(texture);
  SDL_FreeSurface(text);
  TTF_CloseFont(font);
  TTF_Quit();
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return 0;
}
