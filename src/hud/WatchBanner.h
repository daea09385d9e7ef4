#pragma once

#include "platform/core/Component.h"

namespace engine {
class Object;
}

namespace crossrace {

// The line that says this device watches the match and has no seat in it,
// with its way back to the menu; shown on a watched board only.
class WatchBanner : public engine::Component {
public:
    engine::Object* banner = nullptr;

protected:
    void Start() override;
};

}  // namespace crossrace
