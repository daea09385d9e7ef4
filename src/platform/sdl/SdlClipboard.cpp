/*
 * Hands text to and from SDL's clipboard, copying SDL's string before freeing it; null becomes an
 * empty text.
 */
#include "platform/sdl/SdlClipboard.h"

#include <SDL.h>

namespace engine::sdl {

bool SdlClipboard::SetText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

std::string SdlClipboard::GetText() {
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

}  // namespace engine::sdl
