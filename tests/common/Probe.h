/*
 * Appends an entry such as "probe.Awake" to a journal on each lifecycle callback, so probes with
 * different tags that share one journal show the order in which they were called.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace testing_support {

// A component that writes its lifecycle calls into a shared journal and runs
// an optional action in Update.
class Probe : public engine::Component {
public:
    // Not owned: it must outlive the probe, as OnDestroy writes to it too. Null turns the
    // recording off.
    std::vector<std::string>* journal = nullptr;
    std::string tag = "probe";
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onStart;
    using engine::Component::Sleep;
    using engine::Component::Wake;
    using engine::Component::SleepUntilKeyDown;
    using engine::Component::SleepUntilScreenResized;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        // Noted before the action runs, so entries the action makes come after it.
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* what) {
        if (journal) journal->push_back(tag + "." + what);
    }
};

}  // namespace testing_support
