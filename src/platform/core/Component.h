#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/RectTransform.h"

namespace engine {

class Engine;
class Object;
class Routine;

// Identifies a running routine so that it can be stopped; 0 is "none".
using RoutineId = std::uint64_t;

// Behaviour attached to a scene object. The engine calls in through the
// lifecycle calls below; a component never calls them itself.
//
//   Awake      once, when the object is first active in the hierarchy
//   OnEnable   each time it becomes active and enabled
//   Start      once, at the start of the first frame in which it is active and enabled
//   Update     every frame while active and enabled
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  once, at the end of the frame in which it was destroyed
//
// Routines and delayed calls a component starts belong to it: destroying it
// stops them. Deactivating its object stops its routines, not its delayed calls.
class Component {
public:
    Component() = default;
    virtual ~Component();

    // Copies make a detached component (used to clone templates).
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

    Object* gameObject() const { return object_; }
    RectTransform& rect() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_; }

    // Resumable routines, run on the main thread with the frame.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Delayed calls of a named operation.
    void Invoke(std::string_view name, double delaySeconds, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // A copy of this component with its settings, for Object cloning. Types
    // that can be cloned override it (see Cloneable).
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    // Set by a tween linked to it: teardown looks for linked tweens only then.
    void MarkTweenLinked() { tweenLinked_ = true; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The default marks the component as having no per-frame work, so the
    // engine stops calling it.
    virtual void Update();
    virtual void OnDestroy() {}

    // No Update until a child of its object comes, goes, moves among its
    // siblings, is destroyed, or is shown or hidden: for work that follows
    // only those.
    void SleepUntilChildrenChange();
    // No Update until Wake: for work that waits on state the component owns,
    // so that whatever changes that state can call Wake. A wake before the
    // component's turn in a frame's pass updates it in that frame, one after
    // it from the next, just as if it had looked every frame.
    void Sleep();
    void Wake();
    // No Update until a key goes down (as Input reports it to this frame's
    // Updates), or until the screen changes size.
    void SleepUntilKeyDown();
    void SleepUntilScreenResized();

private:
    friend class Engine;
    friend class Object;

    // Whether T has an Update other than the default one, its own or a base's.
    // One that keeps the default never gets a place among the updaters. When
    // it cannot tell (an override it may not name), it says yes.
    template <class T>
    static constexpr bool HasOwnUpdate() {
        if constexpr (requires { &T::Update; })
            return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        else
            return true;
    }

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not since
    bool destroyed_ = false;
    bool tornDown_ = false;
    bool wantsUpdate_ = true;
    // It has started a routine or a delayed call: only then has the
    // scheduler anything of it to stop or forget.
    bool startedRoutine_ = false;
    bool invoked_ = false;
    bool tweenLinked_ = false;
    bool sleeping_ = false;
    std::uint8_t waitsFor_ = 0;  // the engine's wake-up events it sleeps on
    // Where it stands among the engine's updaters, which frames update in the
    // order they woke; none before it wakes and once it has nothing to update.
    static constexpr std::uint32_t kNoSlot = ~std::uint32_t{0};
    std::uint32_t updateSlot_ = kNoSlot;
};

// Gives a component type a Clone that copies its fields.
template <class T, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

}  // namespace engine
