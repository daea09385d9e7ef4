#include "platform/core/Object.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace engine {

Object::Object(Engine& engine, std::string_view name) : engine_(&engine), name_(name) {}

Object::~Object() = default;

void Object::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->object_ = this;
    // Room for a few at once: most objects get one to four, one by one.
    if (components_.capacity() == 0) components_.reserve(4);
    components_.push_back(std::move(component));
    engine_->Attached(raw);
}

void Object::WakeSleepers() {
    sleepers_ = false;
    for (auto& c : components_)
        if (c->sleeping_) {
            c->sleeping_ = false;
            engine_->RecheckUpdater(c.get());
        }
}

void Object::ChangeActive(bool value) {
    activeSelf_ = value;
    ChildrenChanged(parent_);
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) engine_->Activated(*this);
    // Children change before a deactivated parent's own components hear of it,
    // and after an activated parent's.
    if (!children_.empty()) UpdateChildrenActive(now);
    if (!now) engine_->Deactivated(*this);
}

void Object::UpdateChildrenActive(bool now) {
    // The children as they were: a child's OnEnable may reorder or add siblings.
    // Most objects have a few; those are listed without an allocation.
    constexpr std::size_t kInline = 16;
    std::size_t n = children_.size();
    Object* inlineList[kInline];
    std::vector<Object*> longList;
    Object** children = inlineList;
    if (n > kInline) {
        longList.resize(n);
        children = longList.data();
    }
    for (std::size_t i = 0; i < n; ++i) children[i] = children_[i].get();
    for (std::size_t i = 0; i < n; ++i)
        if (children[i]->parent_ == this) children[i]->UpdateActiveInHierarchy(now);
}

Object* Object::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

int Object::SiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : engine_->roots_;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

namespace {
// Whether the object moved: most calls find it where it is asked to be.
bool MoveTo(std::vector<std::unique_ptr<Object>>& list, const Object* o, bool last) {
    auto same = [&](auto& p) { return p.get() == o; };
    if (last) {
        auto it = std::find_if(list.rbegin(), list.rend(), same);
        if (it == list.rend() || it == list.rbegin()) return false;
        std::rotate(it.base() - 1, it.base(), list.end());
    } else {
        auto it = std::find_if(list.begin(), list.end(), same);
        if (it == list.end() || it == list.begin()) return false;
        std::rotate(list.begin(), it, it + 1);
    }
    return true;
}
}  // namespace

void Object::SetAsLastSibling() {
    if (MoveTo(parent_ ? parent_->children_ : engine_->roots_, this, true)) ChildrenChanged(parent_);
}

void Object::SetAsFirstSibling() {
    if (MoveTo(parent_ ? parent_->children_ : engine_->roots_, this, false)) ChildrenChanged(parent_);
}

void Object::SetParent(Object* newParent) {
    if (newParent == parent_) {
        SetAsLastSibling();
        return;
    }
    for (Object* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    auto& from = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    std::unique_ptr<Object> self = std::move(*it);
    from.erase(it);
    ChildrenChanged(parent_);
    auto& to = newParent ? newParent->children_ : engine_->roots_;
    if (to.capacity() == 0) to.reserve(4);
    to.push_back(std::move(self));
    parent_ = newParent;
    ChildrenChanged(parent_);
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

Object* Object::Find(std::string_view path) const {
    auto slash = path.find('/');
    if (slash != std::string_view::npos) {
        Object* first = Find(path.substr(0, slash));
        return first ? first->Find(path.substr(slash + 1)) : nullptr;
    }
    for (auto& child : children_)
        if (!child->destroyed_ && child->name_ == path) return child.get();
    for (auto& child : children_)
        if (!child->destroyed_)
            if (auto* found = child->Find(path)) return found;
    return nullptr;
}

Vec2 Object::Size() const {
    // With point anchors the parent's size is multiplied by zero: a size that
    // is not zero itself comes out as it is, without the walk up the parents.
    if (rect_.anchorMin == rect_.anchorMax && rect_.sizeDelta.x != 0 && rect_.sizeDelta.y != 0) return rect_.sizeDelta;
    Vec2 parentSize = parent_ ? parent_->Size() : engine_->canvasSize();
    return rect_.Size(parentSize);
}

Vec2 Object::CanvasScale() const {
    Vec2 s{rect_.localScale.x, rect_.localScale.y};
    for (Object* p = parent_; p; p = p->parent_) {
        s.x *= p->rect_.localScale.x;
        s.y *= p->rect_.localScale.y;
    }
    return s;
}

Vec2 Object::LocalPosition() const {
    Vec2 parentSize = parent_ ? parent_->Size() : engine_->canvasSize();
    Vec2 parentPivot = parent_ ? parent_->rect_.pivot : Vec2{0.5f, 0.5f};
    return rect_.LocalPosition(parentSize, parentPivot);
}

void Object::SetLocalPosition(Vec2 value) {
    Vec2 offset = LocalPosition() - rect_.anchoredPosition;
    rect_.anchoredPosition = value - offset;
}

CanvasRect Object::GetCanvasRect() const {
    // Canvas position of this object's pivot, and the scale that applies to
    // its own size.
    Vec2 pivotPos;
    Vec2 scale{1, 1};
    if (!parent_) {
        Vec2 canvas = engine_->canvasSize();
        Vec2 local = rect_.LocalPosition(canvas, {0.5f, 0.5f});
        pivotPos = Vec2{canvas.x / 2, canvas.y / 2} + local;
    } else {
        CanvasRect pr = parent_->GetCanvasRect();
        Vec2 parentSize = parent_->Size();
        Vec2 parentScale = parent_->CanvasScale();
        Vec2 parentPivot{pr.left + parent_->rect_.pivot.x * pr.width, pr.bottom + parent_->rect_.pivot.y * pr.height};
        Vec2 local = rect_.LocalPosition(parentSize, parent_->rect_.pivot);
        pivotPos = {parentPivot.x + local.x * parentScale.x, parentPivot.y + local.y * parentScale.y};
        scale = parentScale;
    }
    scale.x *= rect_.localScale.x;
    scale.y *= rect_.localScale.y;
    Vec2 size = Size();
    float w = size.x * scale.x, h = size.y * scale.y;
    return CanvasRect{pivotPos.x - rect_.pivot.x * w, pivotPos.y - rect_.pivot.y * h, w, h};
}

}  // namespace engine
