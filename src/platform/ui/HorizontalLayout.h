#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

// Lines up the active children of its object from left to right, centred
// vertically, every frame while it shows any (children come and go as the
// game runs).
class HorizontalLayout : public Component {
public:
    float spacing = 8;
    float paddingLeft = 0;

protected:
    void Update() override;

private:
    [[gnu::noinline]] void FindShown(const Object& o);
    [[gnu::noinline]] void LayOut(const Object& o);

    // The shown children as of the object's children version seen last.
    std::uint64_t seen_ = 0;
    std::vector<Object*> shown_;
};

}  // namespace engine
