// The window module's entry points, by plain names that the program can look up.
#include <memory>

#include "app/Runners.h"
#include "platform/http/HttpClient.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/sdl/SdlClipboard.h"
#include "platform/sdl/SdlPictureDecoder.h"

namespace {
// With SDL at hand, downloaded pictures decode as the window's own art does,
// in every format SDL_image reads; without it the engine's headless decoder
// reads PNG and JPEG.
void DecodePicturesWithSdl() {
    engine::http::Client::Instance().SetDecoder(std::make_unique<engine::sdl::SdlPictureDecoder>());
}
}  // namespace

extern "C" int crossrace_window_run(const crossrace::app::Options* options) {
    DecodePicturesWithSdl();
    // The copy button of a private room's code puts it on the desktop's clipboard.
    engine::Clipboard::Install(std::make_unique<engine::sdl::SdlClipboard>());
    return crossrace::app::RunWindow(*options);
}

extern "C" int crossrace_window_screenshot(const crossrace::app::Options* options) {
    DecodePicturesWithSdl();
    return crossrace::app::RunScreenshot(*options);
}

extern "C" int crossrace_window_replay(const crossrace::app::Options* options) {
    return crossrace::app::RunReplayWindow(*options);
}
