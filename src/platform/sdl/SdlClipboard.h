#pragma once

#include "platform/clipboard/Clipboard.h"

namespace engine::sdl {

// The desktop's clipboard through SDL; needs SDL's video to be up.
class SdlClipboard final : public Clipboard {
public:
    bool SetText(const std::string& text) override;
    std::string GetText() override;
};

}  // namespace engine::sdl
