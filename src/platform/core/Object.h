#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/RectTransform.h"

namespace engine {

namespace detail {
// The component as a T, or null. Lookups by type run on every click and
// roll; most ask for the exact type, and a dynamic type once found not to be
// a T is remembered, so the dynamic_cast runs once per pair of types. Types
// are told apart by the address of their type_info: one address is one type,
// and a type seen under two addresses still meets the dynamic_cast.
template <class T>
T* As(Component* c) {
    const std::type_info* type = &typeid(*c);
    if (type == &typeid(T)) return static_cast<T*>(c);
    constexpr std::size_t kSlots = 64;
    static thread_local std::array<const std::type_info*, kSlots> notA{};
    std::size_t first = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots;
    std::size_t free = kSlots;
    for (std::size_t i = 0; i < kSlots; ++i) {
        std::size_t slot = (first + i) % kSlots;
        if (notA[slot] == type) return nullptr;
        if (!notA[slot]) {
            free = slot;
            break;
        }
    }
    T* t = dynamic_cast<T*>(c);
    if (!t && free < kSlots) notA[free] = type;
    return t;
}
}  // namespace detail

// A scene object: a name, an active flag, a rectangle, components, and
// children in draw order (the last child draws on top). Objects are made and
// destroyed through the Engine; destruction takes effect at the end of the
// frame.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    RectTransform& rect() { return rect_; }
    const RectTransform& rect() const { return rect_; }

    // Active flags. activeInHierarchy is false when this or any parent is
    // inactive.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Many calls find the flag as asked: those return without a call.
    void SetActive(bool value) {
        if (activeSelf_ != value) ChangeActive(value);
    }
    bool IsDestroyed() const { return destroyed_; }

    // Hierarchy.
    Object* parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    // Changes whenever a child comes, goes, moves among its siblings, is
    // destroyed or is shown or hidden (its own flag), so that what depends on
    // those can be kept until it changes.
    std::uint64_t childrenVersion() const { return childrenVersion_; }
    Object* GetChild(int index) const;
    int SiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Moves this object under another parent (nullptr: a root of the scene),
    // as its last child.
    void SetParent(Object* newParent);
    // The first descendant with that name, searching depth first; a '/' in the
    // name walks a path of child names.
    Object* Find(std::string_view path) const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        if constexpr (!Component::HasOwnUpdate<T>()) raw->wantsUpdate_ = false;
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = detail::As<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_) {
            if (!includeInactive && !child->activeSelf_) continue;
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = detail::As<T>(c.get())) out.push_back(t);
        for (auto& child : children_)
            if (includeInactive || child->activeSelf_) child->GetComponentsInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Position of the pivot relative to the parent's pivot (the anchored
    // position plus where the anchors put the rectangle).
    Vec2 LocalPosition() const;
    void SetLocalPosition(Vec2 value);

    // Where the rectangle lies on the canvas, and the size of the rectangle in
    // its own (unscaled) units.
    CanvasRect GetCanvasRect() const;
    Vec2 Size() const;
    // The accumulated scale of this object and its parents.
    Vec2 CanvasScale() const;

    Engine& engine() const { return *engine_; }

    // Set by the tweens for an object they move: teardown looks for its
    // tweens only if some tween ever did.
    void MarkTweened() { tweened_ = true; }

private:
    friend class Engine;
    friend class Component;
    Object(Engine& engine, std::string_view name);

    void Attach(std::unique_ptr<Component> component);
    void ChangeActive(bool value);
    void UpdateActiveInHierarchy(bool parentActive);
    void UpdateChildrenActive(bool now);
    static void ChildrenChanged(Object* parent) {
        if (!parent) return;
        ++parent->childrenVersion_;
        if (parent->sleepers_) parent->WakeSleepers();
    }
    void WakeSleepers();

    Engine* engine_;
    std::string name_;
    RectTransform rect_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    Object* parent_ = nullptr;
    std::uint64_t childrenVersion_ = 1;
    bool sleepers_ = false;  // a component sleeps until the children change
    bool tweened_ = false;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
