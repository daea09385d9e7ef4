#include "lobby/RoomSetupManager.h"

#include <algorithm>
#include <cmath>

#include "lobby/MatchSeatList.h"
#include "lobby/PlayWithFriendsClassic.h"
#include "lobby/PublicRoom.h"
#include "lobby/WaitingForPlayersManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "state/AppConstants.h"
#include "state/CustomLogger.h"
#include "state/DecimalText.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/StaticProfilePicManager.h"
#include "state/TempGameManager.h"
#include "webapi/Backoff.h"
#include "webapi/WebApi.h"

namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;

namespace {
constexpr double kBalanceRetryLongest = 4;

RoomClient& Room() { return RoomClient::Instance(); }
// The pointer is dereferenced at once, so the TempGameManager must exist before lobby code calls
// this.
TempGameManager& Temp() { return *TempGameManager::instance; }

// The relay's reasons for a join or a creation that did not happen.
enum JoinError { RoomFull = 2, RoomClosed = 3, NoSuchRoom = 4, NameTaken = 5, TooManyRooms = 6, AlreadyInRoom = 8 };

std::string JoinFailureText(int code, const std::string& message, const std::string& roomCode) {
    switch (code) {
        case RoomFull: return "That room is full.";
        case RoomClosed: return "That room is closed: its match has started.";
        case NoSuchRoom: return "No room has the code " + roomCode + ".";
        default: return "The room could not be joined: " + message;
    }
}

// Empty parts are dropped: "a,,b" gives "a" and "b", and an empty text gives an empty list. The
// loop ends because start moves one past each comma, or one past the end after the last part.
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

void RoomSetupManager::Awake() {
    auto& room = Room();
    subscriptions_ = {
        room.onJoinRandomFailed += [this](int code, const std::string& message) { OnJoinRandomFailed(code, message); },
        room.onRoomListUpdate += [this](const std::vector<engine::room::RoomInfo>& rooms) { _roomInfos = rooms; },
        room.onCreatedRoom +=
            [this] {
                if (!IsPrivate()) return;
                if (roomIdText) roomIdText->text = GameManager::Instance().PrivateRoomName.value_or("");
                if (auto* panel = Panel()) panel->SetRoomId();
            },
        room.onCreateRoomFailed += [this](int code, const std::string& message) { OnCreateRoomFailed(code, message); },
        room.onJoinRoomFailed += [this](int code, const std::string& message) { OnJoinRoomFailed(code, message); },
        room.onJoinedRoom += [this] { OnJoinedRoom(); },
        room.onPlayerEnteredRoom += [this](const engine::room::Player& p) { OnPlayerEntered(p); },
        room.onPlayerLeftRoom += [this](const engine::room::Player& p) { OnPlayerLeft(p); },
        room.onMasterClientSwitched += [this](const engine::room::Player& p) { OnMasterClientSwitched(p); },
        room.onLeftRoom +=
            [this] {
                CancelInvoke("LoadTheScene");
                if (!rejoin_) return;
                rejoin_ = false;
                if (searching_) JoinRandomRoom();
            },
        room.onEvent += [this](const engine::room::EventData& e) { OnNetworkEvent(e); },
        room.onMatchSeats += [this](const engine::room::MatchSeating& seats) { OnMatchSeats(seats); },
        room.onDisconnected += [this] { OnDisconnected(); },
        room.onJoinedLobby +=
            [this] {
                _roomInfos = Room().RoomList();
                _startedAt = engine::Time::time;
                onChoicesChanged();
            },
    };
}

void RoomSetupManager::OnDestroy() {
    if (GameManager::Instance().RoomSetupManager == this) GameManager::Instance().RoomSetupManager = nullptr;
}

void RoomSetupManager::Start() {
    bet = 1;
    if (betvalue) betvalue->text = "1";
    auto& temp = Temp();
    temp.betAmount = 0;
    // The menu's online choice, not the mode of a match played offline since.
    temp.selectedGameMode = temp.onlineMode;
    // The menu's choice of room (public or private) and mode stand; the seats start at two.
    OnClickNumberOfPlayers(2);
    auto& gm = GameManager::Instance();
    gm.RoomSetupManager = this;
    // Computer players fill a public room that stays short: a setting, on unless switched off.
    gm.IsBotAvailable = engine::Preferences::GetString(kBotsSetting) != "off";
    _roomInfos = Room().RoomList();
    _startedAt = engine::Time::time;
    if (gm.PrivateRoomSelected)
        EnablePrivateRoom();
    else
        OnClick_PlayOnline();
    StartCoroutine(I_GetBalance());
}

void RoomSetupManager::Update() {
    if (onlineplayer) onlineplayer->text = std::to_string(Room().CountOfPlayers());
    if (GameManager::Instance().joincode) JoinInvitedRoom();
}

engine::Routine RoomSetupManager::I_GetBalance() {
    // Asked again while the service is away, so the stakes open once it is back;
    // never more than a few seconds apart, as the player is waiting on it.
    Backoff backoff(kBalanceRetryLongest);
    for (;;) {
        auto request = engine::http::Client::Instance().Get(WebApi::Url("/api/players/balance"), WebApi::AuthHeaders());
        const auto& reply = co_await request;
        _balanceAnswered = true;
        if (reply.ok) {
            auto json = reply.Json();
            if (json && json->is_object() && json->contains("data") && (*json)["data"].is_object() &&
                (*json)["data"].contains("balance") && (*json)["data"]["balance"].is_number_integer()) {
                balance = (*json)["data"]["balance"].get<long long>();
                onChoicesChanged();
            } else {
                CustomLogger::ShowErrorLog("balance reply has no data.balance");
            }
            co_return;
        }
        CustomLogger::ShowErrorLog("balance: " + WebApi::ErrorText(reply));
        if (!Backoff::ShouldRetry(reply)) co_return;
        co_await engine::WaitForSeconds(backoff.Next());
    }
}

// A stake of zero passes even with an unknown balance, while any higher stake needs a known one. A
// balance of 10 covers 10 but not 10.5, and then why becomes "You have 10". On success why is left
// untouched.
bool RoomSetupManager::CanAfford(float stake, std::string* why) const {
    if (stake <= 0) return true;
    if (!balance) {
        if (why) *why = "Balance unknown";
        return false;
    }
    if (static_cast<double>(*balance) >= static_cast<double>(stake)) return true;
    if (why) *why = "You have " + std::to_string(*balance);
    return false;
}

bool RoomSetupManager::IsPrivate() const { return GameManager::Instance().PrivateRoomSelected; }

// Gives null when the panel is not set in the scene, so callers test the result.
PlayWithFriendsClassic* RoomSetupManager::Panel() const {
    return playWithFriendsWaitingForPlayersInClassicPanel
               ? playWithFriendsWaitingForPlayersInClassicPanel->GetComponent<PlayWithFriendsClassic>()
               : nullptr;
}

WaitingForPlayersManager* RoomSetupManager::WaitingRoom() const {
    return waitingForPlayersPanel ? waitingForPlayersPanel->GetComponent<WaitingForPlayersManager>() : nullptr;
}

// ---- Choices ----------------------------------------------------------------

void RoomSetupManager::OnClick_PlayOnline() {
    GameManager::Instance().PrivateRoomSelected = false;
    if (publicPage) publicPage->SetActive(true);
    if (play_friends) play_friends->SetActive(false);
    if (bet_page) bet_page->SetActive(false);
    onChoicesChanged();
}

void RoomSetupManager::OnClick_PlayWithFriends() {
    GameManager::Instance().PrivateRoomSelected = true;
    // A private room starts out as Classic whatever the menu chose. Whoever joins one takes the
    // mode from the room's properties in OnJoinedPrivateRoom.
    Temp().selectedGameMode = SelectedGameMode::Classic;
    if (publicPage) publicPage->SetActive(false);
    if (play_friends) play_friends->SetActive(true);
    if (bet_page) bet_page->SetActive(false);
    onChoicesChanged();
}

// Besides storing the count, this empties every seat. JoinRandomRoom, CreateNewRoom and
// BackToChoices call it with the unchanged count for that effect alone, so it must not run while a
// roster is still needed.
void RoomSetupManager::OnClickNumberOfPlayers(int playerIndex) {
    auto& temp = Temp();
    GameManager::Instance().RequiredPlayers = playerIndex;
    if (playerIndex >= 2 && playerIndex <= 4) temp.numberOfPlayersEnum = NumberOfPlayersFor(playerIndex);
    temp.numberOfPlayers = playerIndex;
    // One empty entry per seat; a negative count is taken as zero, so the cast cannot turn it into
    // a huge size.
    _numberOfPlayersAndIsBots.assign(static_cast<std::size_t>(std::max(playerIndex, 0)), std::nullopt);
    CustomLogger::ShowErrorLog(std::to_string(_numberOfPlayersAndIsBots.size()));
    onChoicesChanged();
}

void RoomSetupManager::inc_bet() {
    ++bet;
    if (betvalue) betvalue->text = std::to_string(bet);
}

void RoomSetupManager::dec_bet() {
    // The stake stepped here never falls below 1.
    bet = std::max(1, bet - 1);
    if (betvalue) betvalue->text = std::to_string(bet);
}

void RoomSetupManager::startgame(float betam) { OnClick_BetAmount(betam); }

void RoomSetupManager::OnClick_TypedStake() {
    if (!stakeInput) return;
    const std::string& typed = stakeInput->text();
    char* end = nullptr;
    double stake = std::strtod(typed.c_str(), &end);
    bool number = !typed.empty() && end && *end == '\0' && std::isfinite(stake);
    // The wallet counts whole coins, and a whole stake is what is registered and played.
    if (!number || stake < 0 || stake > 1e6 || std::fmod(stake, 1.0) != 0) {
        ShowMessage("A stake is a whole number of coins (10, not 10.5).");
        return;
    }
    OnClick_BetAmount(static_cast<float>(stake));
}

// The common entry for a stake, whether picked, typed or retried. It does nothing when offline or
// already in a room. An affordable stake resets the attempt counters and goes on to create a
// private room or to search for a public one.
void RoomSetupManager::OnClick_BetAmount(float betAmount) {
    // On the master server (back from a room, the lobby not joined again yet) a room can be had too.
    if (!Room().IsConnected() || Room().InRoom()) return;
    std::string why;
    if (!CanAfford(betAmount, &why)) {
        ShowMessage("Your balance does not cover a stake of " + DecimalText(betAmount) + " (" + why + ").");
        return;
    }
    _joinAttemptCount = 0;
    jointime = 30;
    if (IsPrivate()) {
        // A new stake gets the full number of code draws; OnCreateRoomFailed counts them up from
        // here.
        codeAttempts_ = 0;
        CreatePrivateRoom(static_cast<int>(betAmount));
        return;
    }
    Temp().betAmount = betAmount;
    if (remtime) remtime->text = std::to_string(jointime);
    if (waitingForPlayersPanel) waitingForPlayersPanel->SetActive(true);
    // Set before the request, because the timer and the onLeftRoom handler search again only while
    // this is true.
    searching_ = true;
    JoinRandomRoom();
}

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

// Fills each empty seat with a bot and goes on to the launch check. The master calls it when its
// timer runs out, the other devices when the AddBot event arrives. An empty humans list removes
// nobody.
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
        // The id comes from the seat, so the bot in seat 2 is "_Bot2" and two bots in one roster
        // cannot share an id. It serves as the name as well.
        std::string id = "_Bot" + std::to_string(s);
        seat = NumberOfPlayersAndIsBot(s, true, id, id);
        // Without any avatars the index stays 0 and no random number is drawn.
        seat->profilePicIndex = avatars > 0 ? engine::Random::Range(0, avatars) : 0;
    }
    CustomLogger::ShowErrorLog(std::to_string(_numberOfPlayersAndIsBots.size()));
    UpdateProfilePics();
    CheckRoomConditionsAndCloseRoom();
}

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

// Brings the seats in line with the room's player list without moving anyone. It can be repeated
// freely, since players already seated are skipped, and it ends with the check that may launch the
// match. It adds players only; OnPlayerLeft frees the seats.
void RoomSetupManager::UpdatePlayersInfo() {
    auto& room = Room();
    const auto& players = room.PlayerList();
    CustomLogger::ShowErrorLog("Real Players in the Room " + std::to_string(players.size()));
    // Seats are matched by user id: a seated player keeps their seat, a
    // newcomer takes the first free one.
    for (const auto& p : players) {
        bool seated = std::any_of(_numberOfPlayersAndIsBots.begin(), _numberOfPlayersAndIsBots.end(),
                                  [&](auto& seat) { return seat && seat->userId == p.userId; });
        // A player without an id is not seated, because seats, pictures and the list of humans are
        // all matched by id.
        if (seated || p.userId.empty()) continue;
        auto free = std::find_if(_numberOfPlayersAndIsBots.begin(), _numberOfPlayersAndIsBots.end(),
                                 [](auto& seat) { return !seat; });
        // With every seat taken, the players left over are ignored.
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
        // A missing list leaves humans empty, which AddBots takes as no word on who plays.
        if (event.content)
            if (auto list = engine::room::GetText(*event.content, "humans")) humans = Split(*list);
        const std::string& me = GameManager::Instance().MyPlayFabId;
        if (!humans.empty() && std::find(humans.begin(), humans.end(), me) == humans.end()) {
            // The room was filled without this device: look again.
            rejoin_ = true;
            // rejoin_ is set first because the onLeftRoom handler reads it to start the next
            // search.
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
    // Once the launch is scheduled the roster is already copied, so the leaver keeps their seat in
    // it.
    if (loadingScene || IsInvoking("LoadTheScene")) return;
    // Before the launch the seat opens again for the next player.
    for (auto& seat : _numberOfPlayersAndIsBots)
        if (seat && seat->userId == player.userId) seat.reset();
    UpdateProfilePics();
}

// In a public room the new master only runs the roster check again. In a private one the device
// that inherits the role leaves, since the role passes on when the creator goes.
void RoomSetupManager::OnMasterClientSwitched(const engine::room::Player& master) {
    if (!IsPrivate()) {
        UpdatePlayersInfo();
        return;
    }
    if (master.isLocal && !loadingScene) {
        // A private room ends with its creator.
        Room().LeaveRoom(false);
        // Also cancels a launch that is counting down and returns to the page for private play.
        LeavePrivateRoom();
        ShowMessage("The room's creator left, so the room is closed.");
    }
}

// Stops the launch, the timer and the search, as none of them can go on without a connection. If
// the match scene is already loading, the lobby's panels are left as they are.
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
    // The count stays the same; the call empties the seats.
    OnClickNumberOfPlayers(Temp().numberOfPlayers);
}

void RoomSetupManager::OnCreateRoomFailed(int code, const std::string& message) {
    CustomLogger::ShowErrorLog("Creating the room failed: " + message);
    // The tests stand in this order so that only a taken code raises the counter. With a limit of
    // 3, the first two clashes draw a new code and the third is reported to the player.
    if (IsPrivate() && code == NameTaken && ++codeAttempts_ < kMaxCodeAttempts) {
        // Another room has this code: draw another.
        CreatePrivateRoom(privateStake_);
        return;
    }
    searching_ = false;
    BackToChoices();
    bool isPrivate = IsPrivate();
    // The failed stake is captured by value, so the retry uses it even if the choices change while
    // the message is open.
    float stake = isPrivate ? static_cast<float>(privateStake_) : Temp().betAmount;
    ShowMessage("The room could not be made: " + message, [this, stake, isPrivate] {
        // The retry restores the private choice first, because OnClick_BetAmount reads it to pick
        // the path.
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

// Finds the first taken seat that has no picture yet, not a free seat. The result is -1 when every
// taken seat has one.
int RoomSetupManager::GetEmptyIndex() const {
    for (std::size_t s = 0; s < _numberOfPlayersAndIsBots.size(); ++s)
        if (_numberOfPlayersAndIsBots[s] && !_numberOfPlayersAndIsBots[s]->playerImage) return static_cast<int>(s);
    return -1;
}

void RoomSetupManager::UpdateProfilePics() {
    if (auto* waiting = WaitingRoom()) waiting->UpdateProfilePics();
}

// ---- Private rooms ----------------------------------------------------------

// The same as choosing to play with friends.
void RoomSetupManager::EnablePrivateRoom() { OnClick_PlayWithFriends(); }

void RoomSetupManager::DisablePrivateRoom() {
    GameManager::Instance().PrivateRoomSelected = false;
    if (Room().InRoom()) Room().LeaveRoom(false);
}

// The digits are joined as text, so leading zeros stay: 0, 4, 2, 0, 0, 7 gives "042007".
// JoinPlayerPrivateRoom insists on all six characters.
std::string RoomSetupManager::DrawRoomCode() {
    std::string code;
    for (int d = 0; d < 6; ++d) code += std::to_string(engine::Random::Range(0, 10));
    return code;
}

void RoomSetupManager::CreatePrivateRoom(int betAmount) {
    CustomLogger::ShowErrorLog("Creating Private Room");
    // Kept for another attempt, either with a new code after a clash or through the retry button.
    privateStake_ = betAmount;
    auto& temp = Temp();
    auto& gm = GameManager::Instance();
    engine::room::RoomOptions options;
    options.maxPlayers = temp.numberOfPlayers;
    options.publishUserId = true;
    // The code is the room's name, so each call draws a new one and the relay's NameTaken answer
    // reveals a clash.
    gm.PrivateRoomName = DrawRoomCode();
    // Both keys go to the lobby because JoinPlayerPrivateRoom reads the stake from the room list
    // before joining.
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
    // A launch still counting down would otherwise load the match without a room.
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

// Stores the stake that p_inc_bet and p_dec_bet step from; the room is created through
// OnClick_BetAmount.
void RoomSetupManager::OnClick_CreatePrivateRoom(int stake) { betamt_ = stake; }

void RoomSetupManager::p_inc_bet() {
    betamt_ += 50;
    // The prize is 80 percent of all stakes together. Going from 100 to 150 gives 150 * 2 * 0.8 =
    // 240 with two players and 150 * 4 * 0.8 = 480 with four.
    prizemoney = static_cast<int>(static_cast<float>(betamt_) * (Temp().numberOfPlayers == 2 ? 2 : 4) * 0.8f);
}

void RoomSetupManager::p_dec_bet() {
    // At 0 the stake stays there and the prize is 0 too.
    if (betamt_ != 0) betamt_ -= 50;
    prizemoney = static_cast<int>(static_cast<float>(betamt_) * (Temp().numberOfPlayers == 2 ? 2 : 4) * 0.8f);
}

// ---- Messages ---------------------------------------------------------------

void RoomSetupManager::ShowMessage(const std::string& text, std::function<void()> retry) {
    CustomLogger::ShowLog("lobby message: " + text);
    // Replaces the action of any earlier message, so the button cannot run an outdated one.
    // Without an action the retry button is hidden.
    retry_ = std::move(retry);
    if (messageText) messageText->text = text;
    if (retryButton) retryButton->SetActive(static_cast<bool>(retry_));
    if (messagePanel) messagePanel->SetActive(true);
}

void RoomSetupManager::OnClick_Retry() {
    // Moved out and cleared first, because the action may fail and call ShowMessage, which stores
    // a new one. It runs last for the same reason: hiding the panel afterwards would hide that new
    // message.
    auto retry = std::move(retry_);
    retry_ = nullptr;
    if (messagePanel) messagePanel->SetActive(false);
    if (retry) retry();
}

void RoomSetupManager::OnClick_MessageOk() {
    // Dropping the action also releases what it captured.
    retry_ = nullptr;
    if (messagePanel) messagePanel->SetActive(false);
}

}  // namespace crossrace
