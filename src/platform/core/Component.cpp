/*
 * Passes a component's requests on to the engine its object belongs to, which keeps the updaters,
 * routines and delayed calls. A component not yet attached has no object, so most requests then do
 * nothing, while SetEnabled still stores its flag. Sleeping, waking and enabling change a flag
 * first and then call RecheckUpdater, which reads it.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace engine {

Component::~Component() = default;

// Gives up this component's place among the updaters. An override that calls it loses its own
// updates as well.
void Component::Update() {
    wantsUpdate_ = false;
    if (object_) object_->engine().RecheckUpdater(this);
}

void Component::SleepUntilChildrenChange() {
    if (!object_ || sleeping_) return;
    sleeping_ = true;
    object_->sleepers_ = true;
    object_->engine().RecheckUpdater(this);
}

void Component::Sleep() {
    if (!object_ || sleeping_) return;
    sleeping_ = true;
    object_->engine().RecheckUpdater(this);
}

void Component::Wake() {
    if (!object_ || !sleeping_) return;
    sleeping_ = false;
    object_->engine().RecheckUpdater(this);
}

void Component::SleepUntilKeyDown() {
    if (object_) object_->engine().SleepUntil(this, Engine::kWakeOnKeyDown);
}

void Component::SleepUntilScreenResized() {
    if (object_) object_->engine().SleepUntil(this, Engine::kWakeOnScreenSize);
}

// Needs an attached component: object_ is used here without a check.
RectTransform& Component::rect() const { return object_->rect(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (object_) object_->engine().EnableChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

RoutineId Component::StartCoroutine(Routine routine) {
    // Looks at the object's activity, not at enabled_, so a disabled component can still start a
    // routine.
    if (!object_ || destroyed_ || !object_->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (object_ ? object_->name() : std::string("?")) + "' is inactive!");
        return 0;
    }
    startedRoutine_ = true;
    return object_->engine().scheduler().Start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
    if (object_) object_->engine().scheduler().Stop(id);
}

void Component::StopAllCoroutines() {
    if (object_) object_->engine().scheduler().StopAll(this);
}

void Component::Invoke(std::string_view name, double delaySeconds, std::function<void()> fn) {
    if (!object_ || destroyed_) return;
    // Stays set from here on, so teardown knows to ask the scheduler to cancel what may be left.
    invoked_ = true;
    object_->engine().scheduler().Invoke(this, name, delaySeconds, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
    if (object_) object_->engine().scheduler().CancelInvoke(this, name);
}

void Component::CancelInvoke() {
    if (object_) object_->engine().scheduler().CancelInvokes(this);
}

bool Component::IsInvoking(std::string_view name) const {
    return object_ && object_->engine().scheduler().IsInvoking(this, name);
}

}  // namespace engine
