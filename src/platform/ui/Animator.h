#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace engine {

// An animation state holder: boolean parameters by name, a current state and
// the time spent in it. What a state looks like is scene data: the driver,
// called every frame while the animator is enabled, poses the object.
class Animator : public Cloneable<Animator> {
public:
    using Driver = std::function<void(Animator&, float dt)>;

    static int StringToHash(std::string_view name);

    void SetBool(int id, bool value) { params_[id] = value; }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    bool GetBool(int id) const {
        auto it = params_.find(id);
        return it != params_.end() && it->second;
    }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }

    void Play(const std::string& state) {
        state_ = state;
        stateTime_ = 0;
    }
    const std::string& currentState() const { return state_; }
    float stateTime() const { return stateTime_; }
    // Back to the first state with every parameter cleared.
    void Rebind() {
        params_.clear();
        state_ = defaultState;
        stateTime_ = 0;
    }

    std::string defaultState;
    Driver driver;
    // Called when the animator is switched off, to leave the object at rest.
    std::function<void(Animator&)> resetPose;

protected:
    void Awake() override { state_ = defaultState; }
    void Update() override;
    void OnDisable() override {
        if (resetPose) resetPose(*this);
    }

private:
    std::map<int, bool> params_;
    std::string state_;
    float stateTime_ = 0;
};

}  // namespace engine
