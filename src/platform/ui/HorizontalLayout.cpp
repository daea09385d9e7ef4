#include "platform/ui/HorizontalLayout.h"

#include "platform/core/Object.h"

namespace engine {

void HorizontalLayout::Update() {
    Object* o = gameObject();
    float x = -o->Size().x * o->rect().pivot.x + paddingLeft;
    for (int i = 0; i < o->ChildCount(); ++i) {
        Object* child = o->GetChild(i);
        if (!child->activeSelf() || child->IsDestroyed()) continue;
        auto& r = child->rect();
        r.anchorMin = r.anchorMax = o->rect().pivot;
        r.pivot = {0, 0.5f};
        r.anchoredPosition = {x, 0};
        x += r.sizeDelta.x * r.localScale.x + spacing;
    }
}

}  // namespace engine
