#include "lobby/RoomSetupManager.h"
#include "lobby/RoomSetupManagerShared.h"

#include <algorithm>

#include "lobby/MatchSeatList.h"
#include "lobby/PlayWithFriendsClassic.h"
#include "lobby/PublicRoom.h"
#include "lobby/WaitingForPlayersManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "webapi/WebApi.h"

// The seats of a room, its launch, the relay's answers and the pictures of the seats.
namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;
using namespace room_setup;

namespace {
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}
}  // namespace

// ---- Roster and launch ------------------------------------------------------

void RoomSetupManager::OnJoinedRoom() {
    if (Room().IsWatching()) return;
    _joinAttemptCount = 0;
    CustomLogger::ShowLog("Joined Room");
    if (IsPrivate()) {
        OnJoinedPrivateRoom();
        return;
    }
    if (waitingRoutine_) StopCoroutine(waitingRoutine_);
    waitingRoutine_ = StartCoroutine(AttemptToConnectRoom());
    if (auto* waiting = WaitingRoom()) waiting->Refresh();
    UpdatePlayersInfo();
}

void RoomSetupManager::UpdatePlayersInfo() {
    auto& room = Room();
    const auto& players = room.PlayerList();
    CustomLogger::ShowErrorLog("Real Players in the Room " + std::to_string(players.size()));
    // Seats are matched by user id: a seated player keeps their seat, a
    // newcomer takes the first free one.
    for (const auto& p : players) {
        bool seated = std::any_of(_numberOfPlayersAndIsBots.begin(), _numberOfPlayersAndIsBots.end(),
                                  [&](auto& seat) { return seat && seat->userId == p.userId; });
        if (seated || p.userId.empty()) continue;
        auto free = std::find_if(_numberOfPlayersAndIsBots.begin(), _numberOfPlayersAndIsBots.end(),
                                 [](auto& seat) { return !seat; });
        if (free == _numberOfPlayersAndIsBots.end()) break;
        int s = static_cast<int>(free - _numberOfPlayersAndIsBots.begin());
        *free = NumberOfPlayersAndIsBot(s, false, p.nickName, p.userId);
        CustomLogger::ShowLog(p.userId);
        I_DownloadProfileImage(s);
    }
    UpdateProfilePics();
    CheckRoomConditionsAndCloseRoom();
}

void RoomSetupManager::CheckRoomConditionsAndCloseRoom() {
    auto& temp = Temp();
    auto& room = Room();
    if (loadingScene || IsInvoking("LoadTheScene")) return;
    if (static_cast<int>(_numberOfPlayersAndIsBots.size()) < temp.numberOfPlayers) return;
    for (int s = 0; s < temp.numberOfPlayers; ++s)
        if (!_numberOfPlayersAndIsBots[static_cast<std::size_t>(s)]) {
            CustomLogger::ShowLog("All Players Not Yet Joined!");
            return;
        }
    CloseFullRoom(room);
    if (waitingRoutine_) StopCoroutine(waitingRoutine_);
    waitingRoutine_ = 0;
    room.RaiseEvent(ToInt(EnumRoomEvent::LoadScene), std::nullopt);
    if (remtime) remtime->text = "Starting";
    Invoke("LoadTheScene", 3, [this] { LoadTheScene(); });
}

void RoomSetupManager::LoadTheScene() {
    if (loadingScene) return;
    auto& temp = Temp();
    // The relay's seats, once they have come (OnMatchSeats tries again then).
    if (!Room().Seats() || temp.playersInfo.size() < 2) return;
    loadingScene = true;
    temp.numberOfPlayersEnum = NumberOfPlayersFor(temp.numberOfPlayers);
    GameManager::Instance().isPlayWithBots = false;
    const char* scene = temp.selectedGameMode == SelectedGameMode::Terminate ? "Terminate Mode" : "offlineplay";
    gameObject()->engine().LoadScene(scene);
}

void RoomSetupManager::OnNetworkEvent(const engine::room::EventData& event) {
    if (event.code == ToInt(EnumRoomEvent::LoadScene)) {
        if (IsPrivate()) {
            LoadPrivateRoomScene();
            return;
        }
        // The sender saw every seat taken; this device launches once its own
        // list is complete too (its check schedules the load).
        UpdatePlayersInfo();
    } else if (event.code == ToInt(EnumRoomEvent::AddBot)) {
        if (IsPrivate()) return;
        if (waitingRoutine_) StopCoroutine(waitingRoutine_);
        waitingRoutine_ = 0;
        std::vector<std::string> humans;
        if (event.content)
            if (auto list = engine::room::GetText(*event.content, "humans")) humans = Split(*list);
        const std::string& me = GameManager::Instance().MyPlayFabId;
        if (!humans.empty() && std::find(humans.begin(), humans.end(), me) == humans.end()) {
            // The room was filled without this device: look again.
            rejoin_ = true;
            Room().LeaveRoom(false);
            return;
        }
        AddBots(humans);
    }
}

void RoomSetupManager::OnMatchSeats(const engine::room::MatchSeating& seats) {
    if (Room().IsWatching()) return;  // MatchWatcher opens a watched match
    auto& temp = Temp();
    temp.playersInfo = SeatListFrom(seats);
    // The pictures this device has already fetched go with their players.
    for (auto& seat : temp.playersInfo) {
        if (seat.isBot) continue;
        for (auto& known : _numberOfPlayersAndIsBots)
            if (known && known->userId == seat.userId) seat.playerImage = known->playerImage;
        if (auto* panel = Panel(); panel && IsPrivate() && seat.userId != GameManager::Instance().MyPlayFabId)
            seat.playerImage = panel->PictureOf(seat.playerName);
    }
    temp.numberOfPlayers = static_cast<int>(temp.playersInfo.size());
    CustomLogger::ShowLog("The relay seated " + std::to_string(temp.numberOfPlayers) + " players");
    if (loadingScene || IsInvoking("LoadTheScene")) return;
    if (auto* panel = Panel(); panel && IsPrivate()) panel->ShowStarting();
    Invoke("LoadTheScene", 3, [this] { LoadTheScene(); });
}

void RoomSetupManager::OnPlayerEntered(const engine::room::Player& player) {
    CustomLogger::ShowErrorLog("Entered Room");
    (void)player;
    if (IsPrivate()) {
        if (auto* panel = Panel()) panel->UpdateUserInfo();
        return;
    }
    UpdatePlayersInfo();
}

void RoomSetupManager::OnPlayerLeft(const engine::room::Player& player) {
    if (player.isLocal) return;
    if (IsPrivate()) {
        if (auto* panel = Panel()) panel->OnPlayerLeft(player);
        return;
    }
    if (loadingScene || IsInvoking("LoadTheScene")) return;
    // Before the launch the seat opens again for the next player.
    for (auto& seat : _numberOfPlayersAndIsBots)
        if (seat && seat->userId == player.userId) seat.reset();
    UpdateProfilePics();
}

void RoomSetupManager::OnMasterClientSwitched(const engine::room::Player& master) {
    if (!IsPrivate()) {
        UpdatePlayersInfo();
        return;
    }
    if (master.isLocal && !loadingScene) {
        // A private room ends with its creator.
        Room().LeaveRoom(false);
        LeavePrivateRoom();
        ShowMessage("The room's creator left, so the room is closed.");
    }
}

void RoomSetupManager::OnDisconnected() {
    CancelInvoke("LoadTheScene");
    if (waitingRoutine_) StopCoroutine(waitingRoutine_);
    waitingRoutine_ = 0;
    searching_ = false;
    if (loadingScene) return;
    BackToChoices();
    if (playWithFriendsWaitingForPlayersInClassicPanel) playWithFriendsWaitingForPlayersInClassicPanel->SetActive(false);
}

void RoomSetupManager::BackToChoices() {
    if (waitingForPlayersPanel) waitingForPlayersPanel->SetActive(false);
    OnClickNumberOfPlayers(Temp().numberOfPlayers);
}

void RoomSetupManager::OnCreateRoomFailed(int code, const std::string& message) {
    CustomLogger::ShowErrorLog("Creating the room failed: " + message);
    if (IsPrivate() && code == NameTaken && ++codeAttempts_ < kMaxCodeAttempts) {
        // Another room has this code: draw another.
        CreatePrivateRoom(privateStake_);
        return;
    }
    searching_ = false;
    BackToChoices();
    bool isPrivate = IsPrivate();
    float stake = isPrivate ? static_cast<float>(privateStake_) : Temp().betAmount;
    ShowMessage("The room could not be made: " + message, [this, stake, isPrivate] {
        if (isPrivate) EnablePrivateRoom();
        OnClick_BetAmount(stake);
    });
}

void RoomSetupManager::OnJoinRoomFailed(int code, const std::string& message) {
    if (!IsPrivate()) return;
    CustomLogger::ShowErrorLog("Joining Private Room Failed Due to   " + message);
    if (code == NoSuchRoom) CustomLogger::ShowLog("wrong code");
    ShowMessage(JoinFailureText(code, message, joiningCode_));
    joiningCode_.clear();
}

// ---- Pictures of the seats --------------------------------------------------

void RoomSetupManager::I_DownloadProfileImage(int indexToFill) {
    auto& seat = _numberOfPlayersAndIsBots[static_cast<std::size_t>(indexToFill)];
    if (!seat) return;
    std::string userId = seat->userId;
    if (userId == GameManager::Instance().MyPlayFabId) {
        seat->playerImage = GameManager::Instance().MyProfileImage;
        return;
    }
    StartCoroutine(WebApi::getphoto(
        userId,
        [this, indexToFill, userId](engine::SpriteRef sprite) {
            if (indexToFill >= static_cast<int>(_numberOfPlayersAndIsBots.size())) return;
            auto& target = _numberOfPlayersAndIsBots[static_cast<std::size_t>(indexToFill)];
            // The seat may have changed hands meanwhile.
            if (!target || target->userId != userId) return;
            target->playerImage = sprite;
            for (auto& seated : Temp().playersInfo)
                if (seated.userId == userId) seated.playerImage = sprite;
            UpdateProfilePics();
        },
        defaultProfilePic));
}

int RoomSetupManager::GetEmptyIndex() const {
    for (std::size_t s = 0; s < _numberOfPlayersAndIsBots.size(); ++s)
        if (_numberOfPlayersAndIsBots[s] && !_numberOfPlayersAndIsBots[s]->playerImage) return static_cast<int>(s);
    return -1;
}

void RoomSetupManager::UpdateProfilePics() {
    if (auto* waiting = WaitingRoom()) waiting->UpdateProfilePics();
}

}  // namespace crossrace
