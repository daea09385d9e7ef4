#include "lobby/RoomSetupManager.h"
#include "lobby/RoomSetupManagerShared.h"

#include <algorithm>

#include "lobby/MatchSeatList.h"
#include "lobby/PublicRoom.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/ui/Text.h"
#include "state/AppConstants.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/StaticProfilePicManager.h"

// Public matchmaking: the search, its retries and the computer players that fill a short room.
namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;
using namespace room_setup;

// ---- Public matchmaking -----------------------------------------------------

Table RoomSetupManager::PublicProperties() const {
    auto& temp = Temp();
    return PublicRoomProperties(temp.selectedGameMode, temp.numberOfPlayers, temp.betAmount);
}

// One request: the relay joins a matching room or makes it in the same step,
// so two players who search at the same moment meet in one room.
void RoomSetupManager::JoinRandomRoom() {
    OnClickNumberOfPlayers(Temp().numberOfPlayers);
    CustomLogger::ShowLog(std::string(ToString(Temp().selectedGameMode)));
    Table expected = PublicProperties();
    Room().JoinOrCreateRoom(expected, PublicRoomOptions(expected, Temp().numberOfPlayers));
}

void RoomSetupManager::CreateNewRoom() {
    auto& temp = Temp();
    OnClickNumberOfPlayers(temp.numberOfPlayers);
    CustomLogger::ShowLog(std::string(ToString(temp.selectedGameMode)));
    Room().CreateRoom("", PublicRoomOptions(PublicProperties(), temp.numberOfPlayers));
}

void RoomSetupManager::OnJoinRandomFailed(int code, const std::string& message) {
    CustomLogger::ShowLog("Join Random Failed " + message);
    // A second search sent before the first's answer (a double click on a
    // slow link): the first one's room stands.
    if (!searching_ || code == AlreadyInRoom) return;
    // This account made too many rooms lately: the relay gives one back every
    // few seconds, and meanwhile another player's room may come up.
    if (code == TooManyRooms && ++_joinAttemptCount <= AppConstants::MaxNumberOfTimesRoomJoinFail) {
        --jointime;
        if (remtime) remtime->text = std::to_string(std::max(jointime, 0));
        Invoke("JoinRandomRoom", 1, [this] {
            if (searching_ && !Room().InRoom()) JoinRandomRoom();
        });
        return;
    }
    searching_ = false;
    BackToChoices();
    ShowMessage("No room could be found or made: " + message,
                [this, stake = Temp().betAmount] { OnClick_BetAmount(stake); });
}

void RoomSetupManager::ResetJoinAttempt() {
    _joinAttemptCount = 0;
    jointime = 30;
}

engine::Routine RoomSetupManager::AttemptToConnectRoom() {
    co_await engine::WaitForSeconds(1);
    ++_joinAttemptCount;
    --jointime;
    auto& room = Room();
    auto& gm = GameManager::Instance();
    if (_joinAttemptCount > AppConstants::MaxNumberOfTimesRoomJoinFail) {
        CustomLogger::ShowErrorLog("Crossed Limit");
        waitingRoutine_ = 0;
        if (gm.IsBotAvailable) {
            // The room's master decides who plays: it closes the room and names
            // the humans, so every device seats the same players beside the bots.
            if (room.InRoom() && room.IsMasterClient()) {
                std::vector<std::string> humans;
                std::string list;
                for (auto& seat : _numberOfPlayersAndIsBots)
                    if (seat && !seat->isBot) {
                        humans.push_back(seat->userId);
                        list += (list.empty() ? "" : ",") + seat->userId;
                    }
                // Before the close: the relay seats computer players only when asked before it.
                room.RaiseEvent(ToInt(EnumRoomEvent::AddBot), Table{{"humans", list}});
                room.SetRoomOpen(false);
                room.SetRoomVisible(false);
                AddBots(humans);
            }
            // Not the master: its AddBot comes. Out of a room: nothing.
        } else if (room.InRoom()) {
            if (static_cast<int>(room.PlayerList().size()) != Temp().numberOfPlayers) {
                CustomLogger::ShowErrorLog("Closing Room");
                searching_ = false;
                room.LeaveRoom(false);
                BackToChoices();
                ShowMessage("Nobody was found for this match. Try another stake or try again later.",
                            [this, stake = Temp().betAmount] { OnClick_BetAmount(stake); });
            }
        } else {
            CustomLogger::ShowLog("refunding");
        }
        co_return;
    }
    if (remtime) remtime->text = std::to_string(std::max(jointime, 0));
    if (room.InRoom()) {
        CustomLogger::ShowLog("Waiting For Players " + std::to_string(_joinAttemptCount));
        waitingRoutine_ = StartCoroutine(AttemptToConnectRoom());
    } else {
        waitingRoutine_ = 0;
        CustomLogger::ShowLog("Attempting to Join Room " + std::to_string(_joinAttemptCount));
        if (searching_ && room.InLobby()) JoinRandomRoom();
    }
}

void RoomSetupManager::CancelSearch() {
    searching_ = false;
    CancelInvoke("JoinRandomRoom");
    if (waitingRoutine_) StopCoroutine(waitingRoutine_);
    waitingRoutine_ = 0;
    CancelInvoke("LoadTheScene");
    if (Room().InRoom()) Room().LeaveRoom(false);
}

void RoomSetupManager::AddBots(const std::vector<std::string>& humans) {
    CustomLogger::ShowLog("Starting Game With Bots!!!");
    int seats = Temp().numberOfPlayers;
    // The master's word on the humans: whoever it did not count is off the list.
    if (!humans.empty())
        for (auto& seat : _numberOfPlayersAndIsBots)
            if (seat && !seat->isBot && std::find(humans.begin(), humans.end(), seat->userId) == humans.end())
                seat.reset();
    auto* pics = StaticProfilePicManager::instance;
    int avatars = pics ? static_cast<int>(pics->staticProfilePics.size()) : 0;
    for (int s = 0; s < seats && s < static_cast<int>(_numberOfPlayersAndIsBots.size()); ++s) {
        auto& seat = _numberOfPlayersAndIsBots[static_cast<std::size_t>(s)];
        if (seat) continue;
        std::string id = "_Bot" + std::to_string(s);
        seat = NumberOfPlayersAndIsBot(s, true, id, id);
        seat->profilePicIndex = avatars > 0 ? engine::Random::Range(0, avatars) : 0;
    }
    CustomLogger::ShowErrorLog(std::to_string(_numberOfPlayersAndIsBots.size()));
    UpdateProfilePics();
    CheckRoomConditionsAndCloseRoom();
}

}  // namespace crossrace
