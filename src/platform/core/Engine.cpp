/*
 * Owns the scene tree and drives it frame by frame. RunFrame sets the time, takes input, runs
 * pumps, starts and updates components, runs due work and tweens, then frees what was destroyed,
 * draws, and loads a requested scene last. A component that wakes gets a slot in updaters_ and a
 * matching bit in updating_, which tells the frame whether to call its Update. Code that changes
 * what the bit depends on must call RecheckUpdater afterwards. Destroy only marks and queues;
 * FlushDestroyed makes the last calls and frees the memory.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

#include "platform/backend/AudioDriver.h"
#include "platform/backend/Backend.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/tween/TweenManager.h"

namespace engine {

namespace {
Engine*& g_current = detail::currentEngine;

// Active and enabled, without the calls: the frame asks it of every updater.
inline bool Live(const Component* c) {
    return c->enabled() && !c->IsDestroyed() && c->gameObject() && c->gameObject()->activeInHierarchy();
}

// Made on first use, so a scene can be registered during static initialisation. The map's order
// sorts SceneNames by name.
std::map<std::string, SceneBuilder>& Builders() {
    static std::map<std::string, SceneBuilder> builders;
    return builders;
}
}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<VirtualClock>()),
      virtualClock_(dynamic_cast<VirtualClock*>(clock_.get())),
      wakeAt_(std::numeric_limits<double>::infinity()),
      tweens_(std::make_unique<TweenManager>()),
      input_(std::make_unique<Input>()),
      audio_(std::make_unique<HeadlessAudio>()),
      backend_(std::make_unique<HeadlessBackend>()) {
    // Engines nest: the destructor puts the previous one back, so they must be destroyed in the
    // reverse order of their making.
    previous_ = g_current;
    g_current = this;
    now_ = clock_->IsVirtual() ? 0 : clock_->Now();
    Time::time = now_;
    Time::deltaTime = 0;
    Time::frameCount = 0;
}

Engine::~Engine() {
    // Tear everything down while the engine is still current, so that
    // OnDestroy calls can reach it.
    for (auto& root : roots_) Destroy(root.get());
    FlushDestroyed();
    tweens_->KillAll();
    g_current = previous_;
}

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) { Builders()[name] = std::move(builder); }

bool Engine::HasScene(const std::string& name) { return Builders().count(name) != 0; }

std::vector<std::string> Engine::SceneNames() {
    std::vector<std::string> names;
    for (auto& [name, builder] : Builders()) names.push_back(name);
    return names;
}

void Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return;
    }
    // Only noted here; RunFrame loads it once the frame is drawn. A second request before that
    // replaces the first.
    pendingScene_ = name;
}

void Engine::LoadSceneNow(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return;
    }
    pendingScene_ = name;
    PerformSceneLoad();
}

void Engine::PerformSceneLoad() {
    // Taken out before anything is torn down or built: a LoadScene made by those calls then stays
    // pending for a later frame instead of being cleared.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    DestroyAllButPersistent();
    FlushDestroyed();
    activeScene_ = name;
    canvasSize_ = kCanvasSize;
    ++scenesLoaded_;
    // Holds back Awake until the builder has made the whole scene, so an Awake can find objects
    // built after its own.
    ++building_;
    Builders()[name](*this);
    --building_;
    FlushPendingAwake();
}

void Engine::DestroyAllButPersistent() {
    for (auto& root : roots_)
        if (!root->persistent_) Destroy(root.get());
}

Object* Engine::CreateObject(std::string_view name, Object* parent) {
    std::unique_ptr<Object> owned(new Object(*this, name));
    Object* raw = owned.get();
    if (parent) {
        raw->parent_ = parent;
        // Room for a few at once, as for components.
        if (parent->children_.capacity() == 0) parent->children_.reserve(4);
        parent->children_.push_back(std::move(owned));
        Object::ChildrenChanged(parent);
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(std::move(owned));
    }
    return raw;
}

// Copies the subtree, leaving out what is destroyed and components whose Clone gives null.
// building_ counts the nesting: for a template with one child it goes 1, 2, 1, 0, and the copies
// wake only at 0. Inside a scene builder they wait for the whole scene.
Object* Engine::Instantiate(const Object& original, Object* parent) {
    ++building_;
    Object* copy = CreateObject(original.name_, parent);
    copy->rect_ = original.rect_;
    for (auto& c : original.components_) {
        if (c->IsDestroyed()) continue;
        if (auto clone = c->Clone()) copy->Attach(std::move(clone));
    }
    for (auto& child : original.children_)
        if (!child->IsDestroyed()) Instantiate(*child, copy);
    copy->SetActive(original.activeSelf_);
    --building_;
    if (building_ == 0) FlushPendingAwake();
    return copy;
}

void Engine::MarkDestroyed(Object& object) {
    object.destroyed_ = true;
    for (auto& c : object.components_) {
        c->destroyed_ = true;
        RecheckUpdater(c.get());
    }
    for (auto& child : object.children_) MarkDestroyed(*child);
}

void Engine::Destroy(Object* object) {
    if (!object || object->destroyed_) return;
    MarkDestroyed(*object);
    Object::ChildrenChanged(object->parent_);
    destroyObjects_.push_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    component->destroyed_ = true;
    RecheckUpdater(component);
    destroyComponents_.push_back(component);
}

void Engine::DontDestroyOnLoad(Object* object) {
    while (object->parent_) object = object->parent_;
    object->persistent_ = true;
}

Object* Engine::Find(std::string_view name) const {
    for (auto& root : roots_) {
        if (root->IsDestroyed()) continue;
        if (root->name() == name) return root.get();
        if (auto* found = root->Find(name)) return found;
    }
    return nullptr;
}

void Engine::Attached(Component* component) {
    pendingAwake_.push_back(component);
    if (building_ == 0) FlushPendingAwake();
}

// An Awake that attaches a component can re-enter this: the inner call wakes the rest and clears
// the queue, which ends the outer loop too. awoken_ prevents a second Awake. Components of
// inactive objects leave the queue, as Activated wakes them later.
void Engine::FlushPendingAwake() {
    // Awake can create objects and components; those join the queue.
    for (std::size_t i = 0; i < pendingAwake_.size(); ++i) {
        Component* c = pendingAwake_[i];
        if (c->destroyed_ || c->awoken_ || !c->object_->activeInHierarchy_) continue;
        AwakeAndEnable(c);
    }
    pendingAwake_.clear();
}

void Engine::AwakeAndEnable(Component* c) {
    c->awoken_ = true;
    if (c->wantsUpdate_) {
        c->updateSlot_ = static_cast<std::uint32_t>(updaters_.size());
        updaters_.push_back(c);
        // One word holds the bits of 64 slots: the 65th updater has slot 64 and brings the second
        // word. Its bit stays 0 until it is started.
        if (updaters_.size() > updating_.size() * 64) updating_.push_back(0);
    }
    pendingStart_.push_back(c);
    c->Awake();
    // Awake may have destroyed, disabled or hidden the component, or switched it off and on so
    // that OnEnable has already run.
    if (!c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

void Engine::Activated(Object& object) {
    if (building_ > 0) {
        for (auto& c : object.components_) {
            pendingAwake_.push_back(c.get());
            RecheckUpdater(c.get());
        }
        return;
    }
    // By index: an Awake or OnEnable may add components to this object.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* comp = object.components_[i].get();
        if (comp->destroyed_) continue;
        RecheckUpdater(comp);
        if (!comp->awoken_) {
            AwakeAndEnable(comp);
        } else if (comp->enabled_ && !comp->enabledCalled_) {
            comp->enabledCalled_ = true;
            comp->OnEnable();
        }
    }
}

void Engine::Deactivated(Object& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* comp = object.components_[i].get();
        RecheckUpdater(comp);
        // Routines stop with their object's activity; delayed calls go on.
        if (comp->startedRoutine_) scheduler_.StopAll(comp);
        if (comp->enabledCalled_) {
            comp->enabledCalled_ = false;
            comp->OnDisable();
        }
    }
}

// Works out the updater's bit afresh from its state, so callers need not know what it was. The
// component must hold a slot. Slot 70, for instance, is bit 6 of word 1.
void Engine::RecheckSlot(Component* c) {
    std::uint32_t slot = c->updateSlot_;
    if (c->destroyed_ || !c->wantsUpdate_) {
        DropUpdater(c);
        return;
    }
    std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    std::uint64_t& word = updating_[slot / 64];
    if (c->started_ && c->enabled_ && !c->sleeping_ && c->object_->activeInHierarchy_)
        word |= bit;
    else
        word &= ~bit;
}

void Engine::SleepUntil(Component* c, std::uint8_t events) {
    if (c->destroyed_) return;
    // A nonzero waitsFor_ means it is in the list already, so it is not added twice. Waiting for
    // both events, it wakes on whichever comes first, and WakeOn then clears both.
    if (!c->waitsFor_) eventSleepers_.push_back(c);
    c->waitsFor_ |= events;
    c->sleeping_ = true;
    RecheckUpdater(c);
}

void Engine::WakeOn(std::uint8_t event) {
    std::erase_if(eventSleepers_, [&](Component* c) {
        if (!(c->waitsFor_ & event)) return false;
        c->waitsFor_ = 0;
        if (c->sleeping_) {
            c->sleeping_ = false;
            RecheckUpdater(c);
        }
        return true;
    });
}

// Empties the slot instead of erasing it, since a running pass relies on the positions of the
// others. With the bit cleared, the pass does not read the null.
void Engine::DropUpdater(Component* c) {
    std::uint32_t slot = c->updateSlot_;
    updating_[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
    updaters_[slot] = nullptr;
    c->updateSlot_ = Component::kNoSlot;
    updatersDropped_ = true;
}

// Closes the gaps but keeps the wake order: with slots A, null, C, the last moves from 2 to 1.
// Bits go by position, so they are all worked out again. A running pass addresses components by
// slot, so this waits for its end.
void Engine::CompactUpdaters() {
    if (!updatersDropped_ || inUpdatePass_) return;
    updatersDropped_ = false;
    std::erase(updaters_, nullptr);
    updating_.assign((updaters_.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < updaters_.size(); ++i) {
        updaters_[i]->updateSlot_ = static_cast<std::uint32_t>(i);
        RecheckUpdater(updaters_[i]);
    }
}

void Engine::EnableChanged(Component* c) {
    RecheckUpdater(c);
    if (!c->awoken_ || c->destroyed_ || !c->object_->activeInHierarchy_) return;
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    } else if (!c->enabled_ && c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
}

void Engine::TearDown(Component* c) {
    // A component can be reached twice, on its own and through its object or a parent destroyed
    // with it, but gets its last calls once.
    if (c->tornDown_) return;
    c->tornDown_ = true;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    if (c->startedRoutine_) scheduler_.StopAll(c);
    if (c->invoked_) scheduler_.CancelInvokes(c);
    if (c->tweenLinked_) tweens_->KillLinked(c);
    if (c->waitsFor_) std::erase(eventSleepers_, c);
    if (input_->HoldsAny()) input_->Forget(c);
    audio_->Forget(c);
}

void Engine::TearDownTree(Object& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) TearDown(object.components_[i].get());
    for (std::size_t i = 0; i < object.children_.size(); ++i) TearDownTree(*object.children_[i]);
    if (object.tweened_) tweens_->KillTarget(&object);
}

void Engine::FlushDestroyed() {
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // The calls below can destroy more, which fills the queues anew; each round works on its
        // own lists, and the loop goes on until nothing is added.
        auto objects = std::move(destroyObjects_);
        auto components = std::move(destroyComponents_);
        destroyObjects_.clear();
        destroyComponents_.clear();

        for (Object* o : objects) TearDownTree(*o);
        for (Component* c : components)
            if (!c->object_->destroyed_) TearDown(c);

        // The updaters and both pending lists must let go of destroyed components before the
        // memory is freed below.
        CompactUpdaters();
        auto gone = [](Component* c) { return c->destroyed_; };
        std::erase_if(pendingStart_, gone);
        std::erase_if(pendingAwake_, gone);

        for (Component* c : components) {
            Object* o = c->object_;
            if (o->destroyed_) continue;  // freed with its object below
            std::erase_if(o->components_, [&](auto& p) { return p.get() == c; });
        }
        // Free only the topmost destroyed objects; their children go with them.
        std::vector<Object*> topmost;
        // With a parent and its child both queued, only the parent is erased: it owns the child,
        // so erasing the child afterwards would reach into freed memory. A parent destroyed during
        // this round's calls counts too, and the child then waits for the next round.
        for (Object* o : objects) {
            bool ancestorGone = false;
            for (Object* p = o->parent_; p; p = p->parent_)
                if (p->destroyed_) ancestorGone = true;
            if (!ancestorGone) topmost.push_back(o);
        }
        for (Object* o : topmost) {
            auto& siblings = o->parent_ ? o->parent_->children_ : roots_;
            Object::ChildrenChanged(o->parent_);
            std::erase_if(siblings, [&](auto& p) { return p.get() == o; });
        }
    }
}

void Engine::Step(double dt) {
    auto* vc = virtualClock_;
    assert(vc && "Step needs the virtual clock");
    vc->Set(now_ + dt);
    RunFrame(vc->Now());
}

// Runs frames of frameDt with a shorter last one where needed: 1 second at 0.4 gives 0.4, 0.4 and
// 0.2.
void Engine::Advance(double seconds, double frameDt) {
    double end = now_ + seconds;
    while (now_ < end) {
        double dt = std::min(frameDt, end - now_);
        if (dt <= 0) break;
        auto* vc = virtualClock_;
        // Land exactly on the end time rather than a rounding step short of it.
        vc->Set(end - now_ <= frameDt ? end : now_ + dt);
        RunFrame(vc->Now());
    }
}

// Returns now_ for work that is due at once. wakeAt_ is infinite while no wake has been asked for,
// so it then leaves the choice to the other two.
double Engine::NextDueAfterQuiet() const {
    if (!pendingScene_.empty() || input_->HasQueued()) return now_;
    // Components of inactive objects wait to start until they are shown; only
    // those that start in the next frame make it due.
    for (const Component* c : pendingStart_)
        if (!c->started_ && !c->destroyed_ && c->isActiveAndEnabled()) return now_;
    return std::min({scheduler_.NextDue(), tweens_->NextDue(), wakeAt_});
}

// Jumps to the next due time within the limits and returns the step taken. At time 10 with steps
// from 0.5 to 2, work due at 10.25 gets a frame at 10.5, work due at 11 one at 11, and work due at
// 20 one at 12.
double Engine::StepFastForward(double minStep, double maxStep) {
    auto* vc = virtualClock_;
    assert(vc && "fast forward needs the virtual clock");
    double next = NextDue();
    double target;
    if (next <= now_ + minStep)
        target = now_ + minStep;
    else if (next > now_ + maxStep)
        target = now_ + maxStep;
    else
        target = next;  // exactly the due time, so the due item runs in this frame
    double dt = target - now_;
    vc->Set(target);
    RunFrame(target);
    return dt;
}

void Engine::TickReal() {
    // After a stall (a dragged window, a suspended machine) a frame counts as
    // at most this long, so per-frame countdowns do not run out at once.
    constexpr double kMaxRealFrame = 0.25;
    // The cap touches deltaTime alone: after a stall of 3 seconds it is 0.25, while now_ moves on
    // by all 3.
    RunFrame(clock_->Now(), kMaxRealFrame);
}

void Engine::SetPump(const std::string& name, std::function<bool()> pump) {
    if (pumping_) {
        pumpChanges_.emplace_back(name, std::move(pump));
        return;
    }
    ApplyPump(name, std::move(pump));
}

void Engine::RemovePump(const std::string& name) {
    if (pumping_) {
        // One removed by an earlier pump of this frame runs no more.
        for (auto& p : pumps_)
            if (p.name == name) p.removed = true;
        pumpChanges_.emplace_back(name, nullptr);
        return;
    }
    ApplyPump(name, nullptr);
}

// A new function takes over the place of the old one with its name, an unknown name goes to the
// end, and a null function removes.
void Engine::ApplyPump(const std::string& name, std::function<bool()> pump) {
    for (auto it = pumps_.begin(); it != pumps_.end(); ++it) {
        if (it->name != name) continue;
        if (pump) {
            it->fn = std::move(pump);
            it->removed = false;
        } else {
            pumps_.erase(it);
        }
        return;
    }
    if (pump) pumps_.push_back(Pump{name, std::move(pump)});
}

// Must not be null, as each frame polls and draws through it unchecked.
void Engine::SetBackend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

void Engine::SetAudio(std::unique_ptr<AudioDriver> audio) { audio_ = std::move(audio); }

void Engine::RunFrame(double newTime, double maxDelta) {
    // Time.
    Time::deltaTime = static_cast<float>(std::clamp(newTime - now_, 0.0, maxDelta));
    now_ = std::max(now_, newTime);
    Time::time = now_;
    Time::frameCount = ++frame_;
    scheduler_.BeginFrame(frame_, now_);
    // A wake request holds for one frame, so whoever still wants it has to ask again.
    wakeAt_ = std::numeric_limits<double>::infinity();

    // Input.
    input_->BeginFrame();
    backend_->PollEvents(*this);
    activity_ = input_->HasQueued();
    if (activity_) {
        input_->Dispatch(*this);
        // Before the update pass, so a sleeper sees the key in this frame.
        if (!eventSleepers_.empty() && input_->AnyKeyDown()) WakeOn(kWakeOnKeyDown);
    }

    // Service pumps.
    if (!pumps_.empty()) {
        pumping_ = true;
        // The pump comes first in the expression: with activity_ in front, || would skip it once
        // something had happened.
        for (std::size_t i = 0; i < pumps_.size(); ++i)
            if (!pumps_[i].removed) activity_ = pumps_[i].fn() || activity_;
        pumping_ = false;
        if (!pumpChanges_.empty()) {
            for (auto& [name, pump] : pumpChanges_) ApplyPump(name, std::move(pump));
            pumpChanges_.clear();
        }
    }

    // Start, then Update.
    if (!pendingStart_.empty()) {
        bool startedAny = false;
        // Start can wake new components; they join the list and can start in this same frame.
        // Those not active and enabled stay in it for a later one.
        for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
            Component* c = pendingStart_[i];
            if (c->started_ || !Live(c)) continue;
            c->started_ = true;
            startedAny = true;
            c->Start();
            RecheckUpdater(c);
        }
        if (startedAny) std::erase_if(pendingStart_, [](Component* c) { return c->started_; });
    }

    // An Update may change the bits: one that becomes live updates in this
    // frame if it woke after the one updating, one that stops is skipped. Only
    // started components have their bit set, so none that wakes now updates
    // before its Start.
    inUpdatePass_ = true;
    for (std::size_t w = 0; w < updating_.size(); ++w) {
        std::uint64_t bits = updating_[w];
        while (bits) {
            int b = std::countr_zero(bits);
            Component* c = updaters_[w * 64 + static_cast<std::size_t>(b)];
            c->Update();  // the default one drops the component
            // ~1 shifted by b covers the bits above b: for b = 2, bits 3 to 63. For b = 63 it is 0
            // and ends the word, where a shift by b + 1 would be undefined.
            bits = updating_[w] & (~std::uint64_t{1} << b);  // those after b, as they are now
        }
    }
    inUpdatePass_ = false;
    CompactUpdaters();

    int happened = scheduler_.RunDue();
    happened += tweens_->Update(Time::deltaTime, now_);
    happened += scheduler_.RunEndOfFrame();
    activity_ = activity_ || happened > 0;

    // Destroy only queued these, so the steps above could go on using their pointers. Freed before
    // Draw, they are not in the picture.
    if (!destroyObjects_.empty() || !destroyComponents_.empty()) FlushDestroyed();
    backend_->Draw(*this);
    if (!pendingScene_.empty()) {
        // Comes after drawing, so the new scene wakes now but starts, updates and is first drawn
        // in the next frame.
        PerformSceneLoad();
        activity_ = true;
    }
}

}  // namespace engine
