#include "platform/ui/HorizontalLayout.h"

#include "platform/core/Object.h"

namespace engine {

void HorizontalLayout::Update() {
    // Most frames change no child: those cost a look at the version. A row
    // that shows none has nothing to do until its children change.
    Object* o = gameObject();
    if (o->childrenVersion() != seen_) FindShown(*o);
    if (shown_.empty())
        SleepUntilChildrenChange();
    else
        LayOut(*o);
}

void HorizontalLayout::FindShown(const Object& o) {
    seen_ = o.childrenVersion();
    shown_.clear();
    for (const auto& child : o.children())
        if (child->activeSelf() && !child->IsDestroyed()) shown_.push_back(child.get());
}

void HorizontalLayout::LayOut(const Object& o) {
    // Sizes and places are plain fields that anyone may set: the shown
    // children are laid out again every frame.
    const RectTransform& own = o.rect();
    // With point anchors the width is the size itself: no walk up the parents.
    float width = own.anchorMin == own.anchorMax ? own.sizeDelta.x : o.Size().x;
    float x = -width * own.pivot.x + paddingLeft;
    for (Object* child : shown_) {
        auto& r = child->rect();
        r.anchorMin = r.anchorMax = own.pivot;
        r.pivot = {0, 0.5f};
        r.anchoredPosition = {x, 0};
        x += r.sizeDelta.x * r.localScale.x + spacing;
    }
}

}  // namespace engine
