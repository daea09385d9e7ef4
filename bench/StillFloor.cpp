// The floor for a still screen: a bare SDL2 window that clears and presents a
// frame in step with the display (vsync; where the display does not hold
// frames back, a sleep to 60 frames a second), until it is closed.
#include <SDL.h>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return 1;
    const Uint64 frame = SDL_GetPerformanceFrequency() / 60;
    Uint64 last = SDL_GetPerformanceCounter();
    for (bool quit = false; !quit;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        SDL_SetRenderDrawColor(renderer, 20, 30, 60, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        Uint64 now = SDL_GetPerformanceCounter();
        if (now - last < frame)
            SDL_Delay(static_cast<Uint32>((frame - (now - last)) * 1000 / SDL_GetPerformanceFrequency()));
        last = SDL_GetPerformanceCounter();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
