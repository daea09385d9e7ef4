#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/room/RoomClient.h"
#include "state/Enumerations.h"

namespace crossrace::app {

// Stands in for the lobby screens in a headless online match: connects to the
// room service with the player's token, finds or makes the room (a public one
// by mode, seats and stake, or a private one by its code), closes it once
// every seat is taken, and hands the seats the relay then fixes to the board
// scene as its seat list and loads it. It lives across the scene load, so a
// lost connection during the match is noticed too.
class HeadlessLobby : public engine::Component {
public:
    struct Settings {
        SelectedGameMode mode = SelectedGameMode::Classic;
        int seats = 4;
        float stake = 0;
        bool privateCreate = false;
        std::optional<std::string> privateJoin;
        std::optional<std::string> watch;  // a private room's code: its match without a seat
        std::string token;
        double speed = 1;  // for the waits on the service, which are in real time
        std::FILE* out = stdout;
    };
    Settings settings;

    // Why the lobby cannot go on (the room service refused or dropped this
    // device, no room could be made or joined), once that has happened.
    const std::optional<std::string>& Failure() const { return failure_; }
    bool MatchLoading() const { return loading_; }
    bool Watching() const { return settings.watch.has_value(); }

protected:
    void Start() override;
    void Update() override;

private:
    void Fail(const std::string& why);
    void OnConnectedToMaster();
    void OnJoinedLobby();
    void JoinRandomRoom();
    void CreatePrivateRoom();
    void OnJoinedRoom();
    void CheckRoomComplete();
    void LoadMatch();
    engine::room::Table PublicProperties() const;

    std::optional<std::string> failure_;
    bool loading_ = false;
    // Waiting in a public room that does not fill: when the wait runs out the
    // room is left and another looked for.
    double waitUntil_ = -1;
    bool searchingAgain_ = false;
    engine::Subscriptions subscriptions_;  // end with this component
};

}  // namespace crossrace::app
