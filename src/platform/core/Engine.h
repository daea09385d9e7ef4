#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Object.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"

namespace engine {

class Backend;
class AudioDriver;
class Input;
class TweenManager;

namespace detail {
// The engine running in this process, read inline by per-frame clocks.
inline Engine* currentEngine = nullptr;
}  // namespace detail

// Builds the objects of one scene. Registered once per process by name.
using SceneBuilder = std::function<void(Engine&)>;

// The frame loop and everything it owns: the objects of the loaded scene and of
// the objects that survive scene loads, the scheduler of routines and delayed
// calls, tweens, input, the backend that draws and the audio driver.
//
// One frame, in order:
//   time -> input -> service pumps -> Start -> Update -> due routines and
//   delayed calls -> tweens -> end-of-frame waits -> destruction -> drawing ->
//   scene load
class Engine {
public:
    // A virtual clock when none is given.
    explicit Engine(std::unique_ptr<Clock> clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine running in this process (the last one made and still alive).
    static Engine& Current() {
        assert(detail::currentEngine && "no engine is running");
        return *detail::currentEngine;
    }
    static Engine* CurrentOrNull() { return detail::currentEngine; }

    // Scenes. Builders are process-wide so that the app registers them once.
    static void RegisterScene(const std::string& name, SceneBuilder builder);
    static bool HasScene(const std::string& name);
    static std::vector<std::string> SceneNames();
    // Replaces the current scene at the end of the frame. Unknown names are
    // logged and ignored.
    void LoadScene(const std::string& name);
    // Builds a scene now, outside any frame (start-up and tests).
    void LoadSceneNow(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    bool IsLoadingScene() const { return !pendingScene_.empty(); }
    std::uint64_t ScenesLoaded() const { return scenesLoaded_; }

    // Objects.
    Object* CreateObject(std::string_view name, Object* parent = nullptr);
    // A copy of an object with its children and clonable components.
    Object* Instantiate(const Object& original, Object* parent);
    void Destroy(Object* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(Object* object);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    // The first object with that name among all objects, depth first.
    Object* Find(std::string_view name) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& root : roots_) {
            if (root->IsDestroyed()) continue;
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }

    // Frames.
    void Step(double dt);                        // one frame, virtual clock
    void Advance(double seconds, double frameDt = 1.0 / 60.0);
    // One frame that jumps the virtual clock to the next thing that is due,
    // never less than minStep and never more than maxStep. Returns the step.
    double StepFastForward(double minStep = 1.0 / 60.0, double maxStep = 5.0);
    void TickReal();                             // one frame, real clock
    double time() const { return now_; }
    std::uint64_t frameCount() const { return frame_; }
    // Per-frame work that wants a frame no later than t (used while fast
    // forwarding). Asked again every frame.
    void RequestWakeAt(double t) { wakeAt_ = std::min(wakeAt_, t); }
    // The earliest time something is due. Right after a frame in which
    // something happened (a routine resumed, a delayed call or a tween ended,
    // input came in, a scene loaded) it is now: components get a frame to see
    // the change before time jumps ahead.
    double NextDue() const { return activity_ ? now_ : NextDueAfterQuiet(); }

    // Service pumps, run every frame after input, in the order first set. A
    // pump set again under its name replaces the old one. A pump returns
    // whether it delivered something, which makes the next frame due.
    void SetPump(const std::string& name, std::function<bool()> pump);
    void RemovePump(const std::string& name);

    Scheduler& scheduler() { return scheduler_; }
    TweenManager& tweens() { return *tweens_; }
    Input& input() { return *input_; }
    AudioDriver& audio() { return *audio_; }
    Backend& backend() { return *backend_; }
    void SetBackend(std::unique_ptr<Backend> backend);
    void SetAudio(std::unique_ptr<AudioDriver> audio);
    Clock& clock() { return *clock_; }

    // The canvas the scenes lay out in: portrait (kCanvasSize) after every
    // scene load; a scene that also has a wide layout may turn it.
    Vec2 canvasSize() const { return canvasSize_; }
    void SetCanvasSize(Vec2 size) { canvasSize_ = size; }
    // The pixel size of what the frames are shown on, as the backend last saw
    // it; the canvas size while nobody has said.
    Vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 size) {
        if (size == screenSize_) return;
        screenSize_ = size;
        if (!eventSleepers_.empty()) WakeOn(kWakeOnScreenSize);
    }

private:
    friend class Object;
    friend class Component;

    void RunFrame(double newTime, double maxDelta = std::numeric_limits<double>::infinity());
    // NextDue after a frame in which nothing happened.
    double NextDueAfterQuiet() const;
    void Attached(Component* component);
    void Activated(Object& object);
    void Deactivated(Object& object);
    void AwakeAndEnable(Component* component);
    void EnableChanged(Component* component);
    // Most calls are for components that have no updater slot: those return
    // here without a call.
    void RecheckUpdater(Component* component) {
        if (component->updateSlot_ != Component::kNoSlot) RecheckSlot(component);
    }
    void RecheckSlot(Component* component);
    // Components asleep until an event of the engine's; each knows which.
    static constexpr std::uint8_t kWakeOnKeyDown = 1, kWakeOnScreenSize = 2;
    std::vector<Component*> eventSleepers_;
    void SleepUntil(Component* component, std::uint8_t events);
    void WakeOn(std::uint8_t event);
    void FlushPendingAwake();
    void FlushDestroyed();
    void TearDown(Component* component);
    void TearDownTree(Object& object);
    void PerformSceneLoad();
    void DestroyAllButPersistent();
    void MarkDestroyed(Object& object);

    std::unique_ptr<Clock> clock_;
    VirtualClock* virtualClock_;  // the clock when it is virtual, else null
    double now_ = 0;
    std::uint64_t frame_ = 0;
    double wakeAt_;
    bool activity_ = false;

    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    // Components that may have per-frame work, in the order they woke (null
    // where one dropped out), and a bit for each that is set while it is
    // started, enabled, active and not asleep. A frame visits only the set
    // bits; they follow every change of those flags, in the update pass too.
    std::vector<Component*> updaters_;
    std::vector<std::uint64_t> updating_;
    bool updatersDropped_ = false;
    bool inUpdatePass_ = false;
    void DropUpdater(Component* component);
    void CompactUpdaters();
    std::vector<Object*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    int building_ = 0;

    std::string activeScene_;
    std::string pendingScene_;
    std::uint64_t scenesLoaded_ = 0;

    struct Pump {
        std::string name;
        std::function<bool()> fn;
        bool removed = false;
    };
    std::vector<Pump> pumps_;
    // Pumps set or removed while the pumps run take effect after them: the
    // running one stays alive, and one set in the pump step waits a frame.
    std::vector<std::pair<std::string, std::function<bool()>>> pumpChanges_;
    bool pumping_ = false;
    void ApplyPump(const std::string& name, std::function<bool()> pump);

    Scheduler scheduler_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<AudioDriver> audio_;
    std::unique_ptr<Backend> backend_;
    Engine* previous_ = nullptr;
    Vec2 canvasSize_ = kCanvasSize;
    Vec2 screenSize_ = kCanvasSize;
};

}  // namespace engine
