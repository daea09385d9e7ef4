/*
 * Switches a scene between portrait and wide: Follow compares the screen's shape with the one last
 * applied, and on a change Apply resizes the canvas and moves the recorded objects.
 */
#include "scenes/OrientationLayout.h"

#include "platform/core/Engine.h"

namespace crossrace::scenes {

void OrientationLayout::Add(engine::Object* object, engine::Vec2 widePosition, float wideScale) {
    auto& r = object->rect();
    _places.push_back({object, r.anchoredPosition, widePosition, r.localScale,
                       {r.localScale.x * wideScale, r.localScale.y * wideScale, r.localScale.z}});
    // Follow acts only on a change of shape, so an object added while wide must be moved here.
    if (_wide) Apply(true);
}

void OrientationLayout::Awake() { Follow(); }

void OrientationLayout::Update() {
    Follow();
    SleepUntilScreenResized();
}

void OrientationLayout::Follow() {
    engine::Vec2 screen = gameObject()->engine().screenSize();
    bool wide = screen.x > screen.y;
    if (wide != _wide) Apply(wide);
}

void OrientationLayout::Apply(bool wide) {
    _wide = wide;
    gameObject()->engine().SetCanvasSize(wide ? kWideCanvas : engine::kCanvasSize);
    for (const Place& p : _places) {
        // Entries outlast their objects, so destroyed ones are skipped.
        if (p.object->IsDestroyed()) continue;
        p.object->rect().anchoredPosition = wide ? p.widePosition : p.portraitPosition;
        p.object->rect().localScale = wide ? p.wideScale : p.portraitScale;
    }
}

}  // namespace crossrace::scenes
