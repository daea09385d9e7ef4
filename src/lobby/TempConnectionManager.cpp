#include "lobby/TempConnectionManager.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "webapi/WebApi.h"

namespace crossrace {

using engine::room::RoomClient;

void TempConnectionManager::Start() {
    auto& room = RoomClient::Instance();
    // Leaving a room brings the client back to the master server, out of the lobby.
    subscriptions_ = {room.onConnectedToMaster += [this] { OnConnectedToMaster(); },
                      room.onJoinedLobby += [this] { OnJoinedLobby(); },
                      room.onDisconnected += [this] { OnDisconnected(); },
                      room.onLeftRoom += [this] { OnConnectedToMaster(); }};
    ConnectToServer();
}


void TempConnectionManager::ConnectToServer() {
    auto& room = RoomClient::Instance();
    CancelInvoke("ConnectToServer");
    // A match on this device left the client in its offline stand-in.
    if (room.OfflineMode()) room.SetOfflineMode(false);
    if (room.IsConnected()) {
        // Back from a match: the connection stands; only the lobby may need joining again.
        if (room.InRoom()) room.LeaveRoom(false);
        else if (!room.InLobby()) room.JoinLobby();
        if (room.InLobby() && loadingPanel) loadingPanel->SetActive(false);
        return;
    }
    if (loadingPanel) loadingPanel->SetActive(true);
    std::string token = engine::Preferences::GetString("token");
    if (token.empty()) {
        // The relay knows players by their web account; a player who never signed in has none.
        if (loadingText) loadingText->text = kSignInText;
        return;
    }
    if (loadingText) loadingText->text = kConnectingText;
    room.SetTicketSource(WebApi::RelayTickets());
    if (!room.ConnectUsingSettings(token)) OnDisconnected();
}

void TempConnectionManager::OnConnectedToMaster() {
    auto& room = RoomClient::Instance();
    auto& gm = GameManager::Instance();
    CustomLogger::ShowErrorLog("Connected to Master");
    if (!room.IsConnected()) return;
    if (!room.InLobby()) {
        room.keepAliveInBackground = kBackgroundKeepAlive;
        // The nickname is the relay's, taken from the token: the account's name.
        room.JoinLobby();
        CustomLogger::ShowLog(room.UserId);
    }
    CustomLogger::ShowLog(room.NickName);
    gm.SetMyPlayFabId(room.UserId);
    if (!room.NickName.empty()) gm.MyName = room.NickName;
}

void TempConnectionManager::OnJoinedLobby() {
    backoff_ = Backoff();
    if (loadingPanel) loadingPanel->SetActive(false);
}

void TempConnectionManager::OnDisconnected() {
    auto& room = RoomClient::Instance();
    double wait = backoff_.Next();
    std::string reason = room.LastDisconnectReason();
    CustomLogger::ShowErrorLog("Lost the room service: " + reason);
    if (loadingPanel) loadingPanel->SetActive(true);
    if (loadingText)
        loadingText->text = "Cannot reach the game server" + (reason.empty() ? std::string() : " (" + reason + ")") +
                            ". Trying again in " + std::to_string(static_cast<int>(std::ceil(wait))) + " s.";
    Invoke("ConnectToServer", wait, [this] { ConnectToServer(); });
}

void TempConnectionManager::OnClick_Cancel() {
    CancelInvoke("ConnectToServer");
    auto& room = RoomClient::Instance();
    if (room.InRoom()) room.LeaveRoom(false);
    gameObject()->engine().LoadScene("menu");
}

}  // namespace crossrace
