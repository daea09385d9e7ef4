#include "platform/ui/HorizontalLayout.h"

#include "platform/core/Object.h"

namespace engine {

void HorizontalLayout::Update() {
    Object* o = gameObject();
    if (o->ChildCount() == 0) return;
    const RectTransform& own = o->rect();
    // With point anchors the width is the size itself: no walk up the parents.
    float width = own.anchorMin == own.anchorMax ? own.sizeDelta.x : o->Size().x;
    float x = -width * own.pivot.x + paddingLeft;
    for (const auto& owned : o->children()) {
        Object* child = owned.get();
        if (!child->activeSelf() || child->IsDestroyed()) continue;
        auto& r = child->rect();
        r.anchorMin = r.anchorMax = own.pivot;
        r.pivot = {0, 0.5f};
        r.anchoredPosition = {x, 0};
        x += r.sizeDelta.x * r.localScale.x + spacing;
    }
}

}  // namespace engine
