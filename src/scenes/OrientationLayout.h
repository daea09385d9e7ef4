#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {
class Object;
}

namespace crossrace::scenes {

// Lays a scene out for the screen's shape: on a screen wider than tall the
// canvas turns wide and each object it knows moves to its wide place; on any
// other it stays portrait, where the objects stand as the set-up built them.
class OrientationLayout : public engine::Component {
public:
    static constexpr engine::Vec2 kWideCanvas{1920, 1080};

    // Keeps where the object stands now as its portrait place.
    void Add(engine::Object* object, engine::Vec2 widePosition, float wideScale = 1);
    bool wide() const { return _wide; }
    // Follows the screen now (also done whenever the screen changes size).
    void Follow();

protected:
    void Awake() override;
    void Update() override;

private:
    struct Place {
        engine::Object* object;
        engine::Vec2 portraitPosition, widePosition;
        engine::Vec3 portraitScale, wideScale;
    };
    void Apply(bool wide);

    std::vector<Place> _places;
    bool _wide = false;
};

}  // namespace crossrace::scenes
