#include "app/HeadlessLobby.h"

#include <algorithm>

#include "app/OnlineOptions.h"
#include "lobby/MatchSeatList.h"
#include "lobby/PublicRoom.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RelayAddress.h"
#include "scenes/SceneNames.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "webapi/WebApi.h"

namespace crossrace::app {

using engine::room::RoomClient;
using engine::room::Table;

namespace {
RoomClient& Room() { return RoomClient::Instance(); }
// The relay's answer to a code nobody holds.
constexpr int kNoSuchRoom = 4;
// Seconds of waiting for players in a public room (the lobby's 30 ticks),
// plus up to this much more, so that two players who made rooms at the same
// moment do not give them up at the same moment too.
constexpr double kRoomWaitSeconds = 31;
constexpr float kRoomWaitSpread = 3;
}  // namespace

void HeadlessLobby::Start() {
    auto& room = Room();
    subscriptions_ = {
        room.onConnectedToMaster += [this] { OnConnectedToMaster(); },
        room.onJoinedLobby += [this] { OnJoinedLobby(); },
        room.onJoinRandomFailed +=
            [this](int, const std::string& message) {
                CustomLogger::ShowLog("Join Random Failed " + message);
                Fail("no room could be found or made: " + message);
            },
        room.onCreateRoomFailed += [this](int, const std::string& message) { Fail("no room could be made: " + message); },
        room.onJoinRoomFailed +=
            [this](int code, const std::string& message) {
                CustomLogger::ShowErrorLog("Joining Private Room Failed Due to   " + message);
                if (code == kNoSuchRoom && settings.privateJoin) {
                    CustomLogger::ShowLog("wrong code");
                    Fail("no private room has the code " + *settings.privateJoin);
                    return;
                }
                Fail("the room could not be joined: " + message);
            },
        room.onCreatedRoom +=
            [this] {
                if (!settings.privateCreate) return;
                std::fprintf(settings.out, "private room code %s\n", Room().CurrentRoom().name.c_str());
                std::fflush(settings.out);
            },
        room.onJoinedRoom += [this] { OnJoinedRoom(); },
        // Not held in a match: this device finds its own, or watches one.
        room.onNotPutBack += [this] {
            if (loading_) return;
            if (settings.watch) {
                if (!Room().WatchRoom(*settings.watch)) Fail("cannot ask to watch the room " + *settings.watch);
                return;
            }
            Room().JoinLobby();
        },
        room.onPlayerEnteredRoom += [this](const engine::room::Player&) { CheckRoomComplete(); },
        room.onMasterClientSwitched +=
            [this](const engine::room::Player& master) {
                if (loading_) return;
                // A private room ends with its creator.
                if (settings.privateCreate || settings.privateJoin) {
                    if (master.isLocal) {
                        Room().LeaveRoom(false);
                        Fail("the private room's creator left before the match");
                    }
                    return;
                }
                CheckRoomComplete();
            },
        // The relay fixes the seats when the room closes; the match is played with those.
        room.onMatchSeats += [this](const engine::room::MatchSeating&) { LoadMatch(); },
        room.onLeftRoom += [this] {
            if (loading_) return;
            if (!searchingAgain_) {
                Fail("left the room before the match");
                return;
            }
            searchingAgain_ = false;
            JoinRandomRoom();
        },
        room.onDisconnected += [this] { Fail("disconnected from the room service: " + Room().LastDisconnectReason()); },
        room.onWatchFailed += [this](const std::string& message) { Fail("cannot watch: " + message); },
    };
    auto address = engine::room::RelayAddress::FromSettings();
    std::fprintf(settings.out, "connecting to the room service at %s\n", address.Text().c_str());
    room.SetTicketSource(WebApi::RelayTickets());
    if (!room.Connect(address.host, address.port, settings.token))
        Fail("cannot connect to the room service: " + room.LastDisconnectReason());
}

// The first reason stays: a disconnect that follows an earlier failure does not replace it.
void HeadlessLobby::Fail(const std::string& why) {
    if (!failure_) failure_ = why;
}

void HeadlessLobby::Update() {
    auto& room = Room();
    if (waitUntil_ >= 0 && engine::Time::time >= waitUntil_ && !loading_ && room.InRoom()) {
        waitUntil_ = -1;
        // Several rooms for the same match: the players of all but one move
        // on; a master with company keeps its room for them to come to. A
        // full room is closing: its match comes (a paid one once every stake
        // is in, which a slow link delays), so nobody leaves it.
        bool alone = room.PlayerList().size() <= 1;
        bool full = room.CurrentRoom().maxPlayers > 0 &&
                    static_cast<int>(room.PlayerList().size()) >= room.CurrentRoom().maxPlayers;
        if (alone || (!room.IsMasterClient() && !full)) {
            CustomLogger::ShowErrorLog("Closing Room");
            std::fprintf(settings.out, "nobody came; looking for another room\n");
            searchingAgain_ = true;
            room.LeaveRoom(false);
        }
    }
    if (waitUntil_ >= 0) gameObject()->engine().RequestWakeAt(waitUntil_);
}

void HeadlessLobby::OnConnectedToMaster() {
    auto& room = Room();
    auto& gm = GameManager::Instance();
    CustomLogger::ShowErrorLog("Connected to Master");
    // Signed in again during the match: the relay puts this device back.
    if (loading_) return;
    // The service's word on who this is: the token's player, not a claim of ours.
    gm.SetMyPlayFabId(room.UserId);
    gm.MyName = room.NickName;
    // The stake's registration names the player, as the login screen's record would.
    engine::Preferences::SetString("playerid", room.UserId);
    std::fprintf(settings.out, "signed in as %s (%s)\n", room.NickName.c_str(), room.UserId.c_str());
    // The lobby waits for the relay's word on a match that holds this player's seat.
}

void HeadlessLobby::OnJoinedLobby() {
    if (settings.privateCreate) {
        CreatePrivateRoom();
    } else if (settings.privateJoin) {
        // Private rooms are not listed: the code goes to the relay as it is.
        Room().JoinRoom(*settings.privateJoin);
    } else {
        JoinRandomRoom();
    }
}

Table HeadlessLobby::PublicProperties() const {
    return PublicRoomProperties(settings.mode, settings.seats, settings.stake);
}

// Joins a matching room, or has the relay make it in the same step.
void HeadlessLobby::JoinRandomRoom() {
    CustomLogger::ShowLog(std::string(ToString(settings.mode)));
    const Table expected = PublicProperties();
    Room().JoinOrCreateRoom(expected, PublicRoomOptions(expected, settings.seats));
}

void HeadlessLobby::CreatePrivateRoom() {
    CustomLogger::ShowErrorLog("Creating Private Room");
    std::string code;
    // Six digits from 0 to 9, joined as text so that leading zeros stay: 0, 4, 2, 7, 1, 9 gives
    // 042719.
    for (int i = 0; i < 6; ++i) code += std::to_string(engine::Random::Range(0, 10));
    // HeadlessInvitations sends nothing until the current room has this name.
    GameManager::Instance().PrivateRoomName = code;
    engine::room::RoomOptions options;
    options.maxPlayers = settings.seats;
    options.publishUserId = true;
    options.customRoomPropertiesForLobby = {"betAmount", "SelectedMode"};
    options.customRoomProperties = {{"betAmount", static_cast<std::int32_t>(settings.stake)},
                                    {"SelectedMode", std::string(ToString(settings.mode))}};
    CustomLogger::ShowLog("Private room name: " + code);
    Room().CreateRoom(code, options);
}

void HeadlessLobby::OnJoinedRoom() {
    auto& room = Room();
    CustomLogger::ShowLog("Joined Room");
    if (room.PutBack()) {
        std::fprintf(settings.out, "back in room %s\n", room.CurrentRoom().name.c_str());
        return;
    }
    if (room.IsWatching()) {
        std::fprintf(settings.out, "watching room %s\n", room.CurrentRoom().name.c_str());
        return;
    }
    if (settings.privateJoin) {
        // The room decides the seats, and the match its stake.
        auto stake = engine::room::GetInt(room.CurrentRoom().customProperties, "betAmount");
        if (!stake) {
            room.LeaveRoom(false);
            Fail("the room " + *settings.privateJoin + " is not a private room");
            return;
        }
        CustomLogger::ShowLog(std::to_string(*stake));
        // The friends play for the room's stake.
        settings.stake = static_cast<float>(*stake);
        settings.seats = room.CurrentRoom().maxPlayers;
        if (auto mode = engine::room::GetText(room.CurrentRoom().customProperties, "SelectedMode"))
            if (auto m = SelectedGameModeFromString(*mode)) settings.mode = *m;
    }
    std::fprintf(settings.out, "in room %s with %zu of %d players\n", room.CurrentRoom().name.c_str(),
                 room.PlayerList().size(), settings.seats);
    if (!settings.privateCreate && !settings.privateJoin)
        waitUntil_ = engine::Time::time + kRoomWaitSeconds + engine::Random::Range(0.0f, kRoomWaitSpread);
    CheckRoomComplete();
}

void HeadlessLobby::CheckRoomComplete() {
    auto& room = Room();
    if (loading_ || !room.InRoom()) return;
    if (static_cast<int>(room.PlayerList().size()) < settings.seats) {
        CustomLogger::ShowLog("All Players Not Yet Joined!");
        return;
    }
    // The relay closes a full room by itself; its seats then come to everyone.
    if (CloseFullRoom(room) && (settings.privateCreate || settings.privateJoin))
        room.RaiseEvent(ToInt(EnumRoomEvent::LoadScene), std::nullopt);
}

void HeadlessLobby::LoadMatch() {
    if (loading_ || !Room().Seats()) return;
    loading_ = true;
    auto& room = Room();
    auto& temp = *TempGameManager::instance;
    auto& gm = GameManager::Instance();
    temp.playersInfo = SeatListFrom(*room.Seats());
    std::string names;
    for (const auto& seat : temp.playersInfo)
        names += (names.empty() ? "" : ", ") + seat.playerName + " (" + seat.userId + ")";
    // A match this device was put back into is played in its own mode.
    if (auto mode = SelectedGameModeFromString(room.Seats()->mode)) settings.mode = *mode;
    temp.selectedGameMode = settings.mode;
    temp.numberOfPlayers = static_cast<int>(temp.playersInfo.size());
    temp.numberOfPlayersEnum = NumberOfPlayersFor(temp.numberOfPlayers);
    temp.betAmount = settings.stake;
    gm.PrivateRoomSelected = settings.privateCreate || settings.privateJoin.has_value();
    gm.RequiredPlayers = temp.numberOfPlayers;
    std::fprintf(settings.out, "seats: %s\n", names.c_str());
    gameObject()->engine().LoadScene(settings.mode == SelectedGameMode::Terminate ? scenes::kTerminateMode
                                                                                  : scenes::kOfflinePlay);
}

}  // namespace crossrace::app
