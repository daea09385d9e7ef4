#pragma once

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "state/Enumerations.h"

namespace engine {
class Engine;
class Object;
}  // namespace engine

namespace crossrace::app {

struct Options;

// The window playing by itself, for a demonstration or a benchmark: a match
// on this device against the computer, or online through the menu and the
// lobby (LobbyAutopilot) and then the board (Autopilot), clicking as a person
// would; at each ranking it plays again (online: asks for the rematch). It lives across scene loads, says
// on stdout what the player sees, and asks for a picture at each new screen,
// every `shotEvery` seconds of a match and at its ranking.
class WindowAutopilot : public engine::Component {
public:
    SelectedGameMode mode = SelectedGameMode::Offline;
    int seats = 4;
    bool online = false;
    double shotEvery = 15;
    std::FILE* out = stdout;

    // The name of the next picture the window should save, once; empty when none is due.
    std::string TakeShot();
    // Pictures are numbered after this one (of an earlier run in the same folder).
    void NumberAfter(int shot) { shots_ = std::max(shots_, shot); }

protected:
    void Update() override;

private:
    void Say(const std::string& what);
    void Shot(const std::string& what);
    void InMatch(double now);

    std::string scene_;
    double sceneSince_ = 0;
    bool sceneShot_ = false;
    bool started_ = false;
    bool ranked_ = false;
    double nextShot_ = 0;
    double playAgainAt_ = -1;
    int connection_ = 0;  // the connection panel's state last seen
    int shots_ = 0;
    std::deque<std::string> pendingShots_;
    bool loginTyped_ = false;
    engine::Object* pendingClick_ = nullptr;  // clicked on the next frame, after the typing lands
};

// Before the window opens: an online autopilot signs in as the login screen
// would (a new guest with --name, or --token), unless the player is signed in
// already, so a window started again goes back to its match. False with the
// reason when the web service cannot be had.
bool PrepareWindowAutopilot(const Options& options, std::string& error);

// Puts the autopilot into the window's engine, its start scene loaded.
WindowAutopilot* AttachWindowAutopilot(engine::Engine& engine, const Options& options);

}  // namespace crossrace::app
