#include "lobby/RoomSetupManager.h"
#include "lobby/RoomSetupManagerShared.h"

#include <algorithm>
#include <cmath>

#include "lobby/MatchSeatList.h"
#include "lobby/PlayWithFriendsClassic.h"
#include "lobby/WaitingForPlayersManager.h"
#include "platform/core/Engine.h"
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
#include "webapi/Backoff.h"
#include "webapi/WebApi.h"

namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;
using namespace room_setup;

namespace {
constexpr double kBalanceRetryLongest = 4;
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
    Temp().selectedGameMode = SelectedGameMode::Classic;
    if (publicPage) publicPage->SetActive(false);
    if (play_friends) play_friends->SetActive(true);
    if (bet_page) bet_page->SetActive(false);
    onChoicesChanged();
}

void RoomSetupManager::OnClickNumberOfPlayers(int playerIndex) {
    auto& temp = Temp();
    GameManager::Instance().RequiredPlayers = playerIndex;
    if (playerIndex >= 2 && playerIndex <= 4) temp.numberOfPlayersEnum = NumberOfPlayersFor(playerIndex);
    temp.numberOfPlayers = playerIndex;
    _numberOfPlayersAndIsBots.assign(static_cast<std::size_t>(std::max(playerIndex, 0)), std::nullopt);
    CustomLogger::ShowErrorLog(std::to_string(_numberOfPlayersAndIsBots.size()));
    onChoicesChanged();
}

void RoomSetupManager::inc_bet() {
    ++bet;
    if (betvalue) betvalue->text = std::to_string(bet);
}

void RoomSetupManager::dec_bet() {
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
        codeAttempts_ = 0;
        CreatePrivateRoom(static_cast<int>(betAmount));
        return;
    }
    Temp().betAmount = betAmount;
    if (remtime) remtime->text = std::to_string(jointime);
    if (waitingForPlayersPanel) waitingForPlayersPanel->SetActive(true);
    searching_ = true;
    JoinRandomRoom();
}

// ---- Messages ---------------------------------------------------------------

void RoomSetupManager::ShowMessage(const std::string& text, std::function<void()> retry) {
    CustomLogger::ShowLog("lobby message: " + text);
    retry_ = std::move(retry);
    if (messageText) messageText->text = text;
    if (retryButton) retryButton->SetActive(static_cast<bool>(retry_));
    if (messagePanel) messagePanel->SetActive(true);
}

void RoomSetupManager::OnClick_Retry() {
    auto retry = std::move(retry_);
    retry_ = nullptr;
    if (messagePanel) messagePanel->SetActive(false);
    if (retry) retry();
}

void RoomSetupManager::OnClick_MessageOk() {
    retry_ = nullptr;
    if (messagePanel) messagePanel->SetActive(false);
}

}  // namespace crossrace
