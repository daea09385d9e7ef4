#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "webapi/Backoff.h"

namespace engine {
class Text;
}  // namespace engine

namespace crossrace {

// Brings the lobby onto the room service: connects with the player's token,
// joins the default lobby on the master server, and covers the lobby with the
// loading panel until then. A connection that fails or is lost is tried again
// with a growing wait, and the panel says so; its Cancel leads to the menu.
class TempConnectionManager : public engine::Component {
public:
    engine::Object* loadingPanel = nullptr;
    // The panel's line: connecting, or why not and when it tries again.
    engine::Text* loadingText = nullptr;

    static constexpr double kBackgroundKeepAlive = 6000;
    static constexpr const char* kConnectingText = "Connecting to the game server...";
    static constexpr const char* kSignInText = "Sign in on the menu to play online.";

    void ConnectToServer();
    void OnClick_Cancel();
    // Attempts since the last success (0 once in the lobby).
    int Attempts() const { return backoff_.attempts(); }

protected:
    void Start() override;

private:
    void OnConnectedToMaster();
    void OnJoinedLobby();
    void OnDisconnected();

    Backoff backoff_;
    engine::Subscriptions subscriptions_;  // end with this component
};

}  // namespace crossrace
