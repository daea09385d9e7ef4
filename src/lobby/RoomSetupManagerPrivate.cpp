#include "lobby/RoomSetupManager.h"
#include "lobby/RoomSetupManagerShared.h"

#include <algorithm>

#include "lobby/PlayWithFriendsClassic.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"

// Private rooms: made with a code, joined by it or by an invitation.
namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;
using namespace room_setup;

// ---- Private rooms ----------------------------------------------------------

// The same as choosing to play with friends.
void RoomSetupManager::EnablePrivateRoom() { OnClick_PlayWithFriends(); }

void RoomSetupManager::DisablePrivateRoom() {
    GameManager::Instance().PrivateRoomSelected = false;
    if (Room().InRoom()) Room().LeaveRoom(false);
}

std::string RoomSetupManager::DrawRoomCode() {
    std::string code;
    for (int d = 0; d < 6; ++d) code += std::to_string(engine::Random::Range(0, 10));
    return code;
}

void RoomSetupManager::CreatePrivateRoom(int betAmount) {
    CustomLogger::ShowErrorLog("Creating Private Room");
    privateStake_ = betAmount;
    auto& temp = Temp();
    auto& gm = GameManager::Instance();
    engine::room::RoomOptions options;
    options.maxPlayers = temp.numberOfPlayers;
    options.publishUserId = true;
    gm.PrivateRoomName = DrawRoomCode();
    options.customRoomPropertiesForLobby = {"betAmount", "SelectedMode"};
    options.customRoomProperties = {{"betAmount", static_cast<std::int32_t>(betAmount)},
                                    {"SelectedMode", std::string(ToString(temp.selectedGameMode))}};
    CustomLogger::ShowLog("Private room name: " + *gm.PrivateRoomName);
    Room().CreateRoom(*gm.PrivateRoomName, options);
}

void RoomSetupManager::JoinInvitedRoom() {
    auto& gm = GameManager::Instance();
    if (!gm.joincode || !roomIdInput || !Room().IsConnected() || !Room().InLobby() || Room().InRoom()) return;
    // A staked room checks the balance, so an invitation accepted at once waits for it.
    if (!balance && !_balanceAnswered) return;
    const std::string code = *gm.joincode;
    gm.joincode.reset();
    roomIdInput->SetText(code);
    // A room that is gone says so, as a code typed in would.
    JoinPlayerPrivateRoom();
}

// Private rooms are not in the lobby's list: the code goes to the relay, and
// the room's own properties say its stake once in.
void RoomSetupManager::JoinPlayerPrivateRoom() {
    GameManager::Instance().PrivateRoomSelected = true;
    if (!Room().IsConnected() || !Room().InLobby() || Room().InRoom()) return;
    std::string code = roomIdInput ? roomIdInput->text() : "";
    bool digits = code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
        ShowMessage("A room code has six digits.");
        return;
    }
    joiningCode_ = code;
    Room().JoinRoom(code);
}

void RoomSetupManager::OnJoinedPrivateRoom() {
    auto& room = Room();
    auto& gm = GameManager::Instance();
    auto& temp = Temp();
    if (temp.selectedGameMode == SelectedGameMode::TeamBattle) return;
    if (!joiningCode_.empty() && !AcceptJoinedStake()) return;
    if (bet_page) bet_page->SetActive(false);
    gm.PrivateRoomName = room.CurrentRoom().name;
    gm.RequiredPlayers = room.CurrentRoom().maxPlayers;
    // The room's settings are the match's: its seats, mode and stake.
    temp.numberOfPlayers = room.CurrentRoom().maxPlayers;
    if (auto mode = engine::room::GetText(room.RoomProperties(), "SelectedMode"))
        if (auto m = SelectedGameModeFromString(*mode)) temp.selectedGameMode = *m;
    if (auto stake = engine::room::GetInt(room.RoomProperties(), "betAmount"))
        temp.betAmount = static_cast<float>(*stake);
    if (roomIdText) roomIdText->text = *gm.PrivateRoomName;
    if (auto* panel = Panel()) {
        panel->SetRoomId();
        playWithFriendsWaitingForPlayersInClassicPanel->SetActive(true);
        panel->UpdateUserInfo();
    }
    gm.tournamentID = temp.tournamentId;
}

// A joiner learns the stake from the room: one it cannot cover (or a room
// without a stake, which no private room is) is left at once.
bool RoomSetupManager::AcceptJoinedStake() {
    std::string code = std::exchange(joiningCode_, std::string());
    auto stake = engine::room::GetInt(Room().RoomProperties(), "betAmount");
    std::string why;
    if (stake) CustomLogger::ShowLog(std::to_string(*stake));
    if (stake && CanAfford(static_cast<float>(*stake), &why)) return true;
    Room().LeaveRoom(false);
    if (!stake)
        ShowMessage(JoinFailureText(NoSuchRoom, "", code));
    else
        ShowMessage("Your balance does not cover this room's stake of " + std::to_string(*stake) + " (" + why + ").");
    return false;
}

void RoomSetupManager::LeavePrivateRoom() {
    if (Room().InRoom()) Room().LeaveRoom(false);
    CancelInvoke("LoadTheScene");
    if (playWithFriendsWaitingForPlayersInClassicPanel) playWithFriendsWaitingForPlayersInClassicPanel->SetActive(false);
    EnablePrivateRoom();
}

void RoomSetupManager::LoadPrivateRoomScene() {
    if (!IsPrivate() || loadingScene || IsInvoking("LoadTheScene")) return;
    if (auto* panel = Panel()) panel->ShowStarting();
    Invoke("LoadTheScene", 3, [this] { LoadTheScene(); });
    CustomLogger::ShowErrorLog("Calling private ROom!");
}

void RoomSetupManager::openbet() {
    if (play_friends) play_friends->SetActive(false);
    i = Temp().numberOfPlayers == 2 ? 0 : 1;
    if (bet_page) bet_page->SetActive(true);
}

void RoomSetupManager::select(int k) { i = k; }

void RoomSetupManager::OnClick_CreatePrivateRoom(int stake) { betamt_ = stake; }

void RoomSetupManager::p_inc_bet() {
    betamt_ += 50;
    prizemoney = static_cast<int>(static_cast<float>(betamt_) * (Temp().numberOfPlayers == 2 ? 2 : 4) * 0.8f);
}

void RoomSetupManager::p_dec_bet() {
    if (betamt_ != 0) betamt_ -= 50;
    prizemoney = static_cast<int>(static_cast<float>(betamt_) * (Temp().numberOfPlayers == 2 ? 2 : 4) * 0.8f);
}

}  // namespace crossrace
