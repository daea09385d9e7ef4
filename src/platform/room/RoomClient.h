#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Engine.h"
#include "platform/room/NetworkClock.h"
#include "platform/room/RoomTypes.h"
#include "platform/room/wire/Messages.h"

namespace engine {
class Engine;
}

namespace engine::room {

class RoomConnection;

// What a room is made with.
struct RoomOptions {
    std::int32_t maxPlayers = 0;  // 0: as many as the service allows
    Table customRoomProperties;
    std::vector<std::string> customRoomPropertiesForLobby;  // keys listed in the lobby
    bool publishUserId = false;
    bool isOpen = true;
    bool isVisible = true;
};

// A room as the lobby lists it, or the room this device is in.
struct RoomInfo {
    std::string name;
    std::int32_t playerCount = 0;
    std::int32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Table customProperties;  // in the lobby: only the listed ones
};

// The client of the room-based multiplayer service, one per process.
//
// Online it talks to crossrace-relay over ENet: it signs in with the player's
// token (the relay gives back the user id and nickname that the web service
// knows), joins the lobby, finds, makes, joins and leaves rooms, raises and
// receives events and keeps an estimate of the relay's clock.
//
// In offline mode it is the service's stand-in on this device: this device is
// the master client, events reach no one, a room made in offline mode lives on
// the device alone, and the network time counts from the moment offline mode
// was switched on.
//
// Either way notifications are delivered during the engine's service pump
// step, on the main thread, in the order they arrived; while a scene is
// loading they wait, and the new scene's listeners get them.
class RoomClient {
public:
    // Inline: the match clock asks for it every frame.
    static RoomClient& Instance() { return instance_ ? *instance_ : Make(); }

    // The local player as the service knows it. Online the relay sets both
    // from the token when the connection is accepted.
    std::string NickName;
    std::string UserId;

    // ---- Connection --------------------------------------------------------
    // Connects to the relay at the address of the settings (RelayAddress).
    bool ConnectUsingSettings(const std::string& token);
    // Connects to the relay at host:port with the player's bearer token.
    // False (and the reason in LastDisconnectReason) when it cannot start;
    // otherwise onConnectedToMaster or onDisconnected follows.
    bool Connect(const std::string& host, std::uint16_t port, const std::string& token);
    // Turns the player's token into the short-lived ticket the relay signs in
    // with, once for every connection, a reconnect's too: a ticket lives
    // minutes. Answers through `done`, at once or in a later frame: the
    // ticket, or "" and whether the token itself was refused (else the web
    // service could not be asked). Without a source the token itself is sent.
    using TicketDone = std::function<void(std::string ticket, bool refused)>;
    using TicketSource = std::function<void(const std::string& token, TicketDone done)>;
    void SetTicketSource(TicketSource source) { ticketSource_ = std::move(source); }
    // On the service: connected and accepted (also while in a lobby or room).
    bool IsConnected() const { return connected_; }
    // Set by tests that stand in for a transport.
    void SetConnected(bool value) { connected_ = value; }
    void Disconnect();
    // Why the last connection ended or could not start, as a player may read it.
    const std::string& LastDisconnectReason() const { return disconnectReason_; }
    bool OfflineMode() const { return offline_; }
    void SetOfflineMode(bool value);
    // Players on the service, in rooms or not (the relay's last count).
    int CountOfPlayers() const { return playersOnline_; }
    int CountOfRooms() const { return roomsOnline_; }

    // ---- Lobby -------------------------------------------------------------
    void JoinLobby();
    bool InLobby() const { return inLobby_; }
    // The lobby's rooms as last delivered: open or closed, visible ones only,
    // never a private room (one made with a name).
    const std::vector<RoomInfo>& RoomList() const { return roomList_; }

    // ---- Rooms -------------------------------------------------------------
    bool InRoom() const { return inRoom_; }
    bool IsMasterClient() const;
    // A room whose lobby-listed properties equal these exactly (texts as texts),
    // open, visible and not full; maxPlayers 0 asks nothing of its size.
    bool JoinRandomRoom(const Table& expectedProperties, int maxPlayers);
    // The same search, but the service creates the room with `options` when
    // none matches, in the one step, so two players who search at the same
    // moment meet. The options' properties must hold the expected ones, listed
    // in the lobby; maxPlayers is asked of the room found. A failure comes as
    // onJoinRandomFailed (TooManyRooms, BadOptions). onCreatedRoom comes only
    // for a room this device made.
    bool JoinOrCreateRoom(const Table& expectedProperties, const RoomOptions& options);
    // Creates a room (and joins it); an empty name lets the service name it.
    // In offline mode: makes a room on this device with the local player in it.
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool CreateRoom(const std::string& name, const Table& customProperties, int maxPlayers);
    bool JoinRoom(const std::string& name);
    void LeaveRoom(bool becomeInactive);
    // The room this device is in.
    const RoomInfo& CurrentRoom() const { return room_; }
    void SetRoomOpen(bool value);
    void SetRoomVisible(bool value);
    const Table& RoomProperties() const { return room_.customProperties; }
    void SetRoomProperties(const Table& changes);
    const std::vector<Player>& PlayerList() const { return players_; }
    const Player* LocalPlayer() const;
    const Player* MasterClient() const;
    // The seats of this room's match once the relay has fixed them.
    const std::optional<MatchSeating>& Seats() const { return seats_; }

    // ---- Watching ------------------------------------------------------------
    // Follows a running match without a seat: a friend's, by the friend's id
    // and the watch key its presence carries, or a private room's by its code.
    // The relay then sends the room as to a player put back (onJoinedRoom,
    // onMatchSeats with no seat, onMatchLog) and every event after; or the
    // attempt fails with onWatchFailed.
    bool WatchPlayer(const std::string& playerId, const std::string& key);
    bool WatchRoom(const std::string& code);
    bool IsWatching() const { return watching_; }
    // The key of the match this device plays, for its friends to watch by; "" when none.
    const std::string& WatchKey() const { return watchKey_; }
    Callback<const std::string&> onWatchFailed;

    // ---- Staying in a match ------------------------------------------------
    // The link dropped during a match (not after a leave) and the client signs
    // in again with the same token, backing off between tries, for as long as
    // the relay holds the seat. The relay then puts it back into the room.
    bool Reconnecting() const { return rejoin_.active; }
    // Game seconds left of the relay's hold on the seat, while reconnecting.
    double GraceSecondsLeft() const;
    // Stops signing in again (the player chose to leave); onDisconnected follows.
    void StopReconnecting();
    // The relay put this device into its room without being asked: after a
    // sign-in, because its seat in a running match was held for it.
    bool PutBack() const { return putBack_; }
    // Signed in and still waiting to hear whether the relay puts it back.
    bool AwaitingPutBack() const { return awaitingPutBack_; }
    // The last connection ended because the player signed in elsewhere.
    bool SignedInElsewhere() const { return signedInElsewhere_; }

    // Seconds on the service's shared clock. Inline: the match clock reads it
    // every frame, mostly offline.
    double Time() const {
        if (!offline_ && clock_.Started()) return SharedTime();
        const Engine* engine = Engine::CurrentOrNull();
        double now = engine ? engine->time() : 0;
        return offline_ ? now - offlineSince_ : now;
    }
    // How long the service keeps a backgrounded app connected.
    double keepAliveInBackground = 60;

    // Raises an event to the other players of the room: reliable, in order,
    // not stored, never back to the sender.
    void RaiseEvent(std::uint8_t code, const std::optional<Table>& content);
    // Whether a raised event goes anywhere (to the room, or to a recording
    // test); when not, a caller need not make its content.
    bool SendsEvents() const;

    // ---- The same match again ------------------------------------------------
    // After the relay's ranking: asks for the same match again (or says no).
    // When every player has asked, the relay puts them all into a new room
    // (onJoinedRoom), then fixes its seats (onMatchSeats).
    bool AskRematch(bool accept);
    // Whether this device asked for the match it was in to be played again.
    bool RematchAsked() const { return rematchAsked_; }
    // For tests that stand in for a transport: who has asked so far, and the
    // offer's end (why, and the seat it came from).
    void ReceiveRematchOffer(const std::vector<int>& accepted);
    void ReceiveRematchOff(int reason, int seat);

    // ---- Notifications -----------------------------------------------------
    Callback<> onConnectedToMaster;
    Callback<> onJoinedLobby;
    Callback<const std::vector<RoomInfo>&> onRoomListUpdate;
    Callback<int, const std::string&> onJoinRandomFailed;  // code, message
    Callback<int, const std::string&> onJoinRoomFailed;
    Callback<int, const std::string&> onCreateRoomFailed;
    Callback<> onCreatedRoom;
    Callback<> onJoinedRoom;
    Callback<const Player&> onPlayerEnteredRoom;
    Callback<const EventData&> onEvent;
    Callback<> onDisconnected;
    Callback<> onLeftRoom;
    Callback<const Player&> onPlayerLeftRoom;
    Callback<const Table&> onRoomPropertiesChanged;
    Callback<const Player&> onMasterClientSwitched;
    // The relay fixed the seats of the room's match; later, it decided the match.
    Callback<const MatchSeating&> onMatchSeats;
    Callback<const MatchEnd&> onMatchEnded;
    // The link dropped mid-match; the client is signing in again.
    Callback<> onReconnecting;
    // Put back into a running match: the match events so far, in order
    // (departures as code 41 with {"PlayerIndex": seat}); a long log comes in
    // several parts, one notification each.
    Callback<const std::vector<EventData>&> onMatchLog;
    // Another seat's connection dropped (seat, game seconds its seat is held),
    // and it came back.
    Callback<int, double> onSeatAway;
    Callback<int> onSeatBack;
    // Signed in, and the relay did not put this device into a room.
    Callback<> onNotPutBack;
    // The seats that asked for a rematch so far; the offer ended (a
    // wire::Reason: RematchDeclined, RematchLeft, WrongState, Busy) and the
    // seat it came from, -1 none.
    Callback<const std::vector<int>&> onRematchOffer;
    Callback<int, int> onRematchOff;

    // Runs the transport and the notifications that are due, and says whether
    // there were any; the engine's pump calls it once per frame.
    bool Service();
    // Waits up to `seconds` for traffic from the relay (a loop that has nothing
    // to do until then sleeps here); what arrives is delivered by Service.
    void WaitForTraffic(double seconds);
    // Hooks the client into an engine's pump step.
    void AttachTo(Engine& engine);

    // Back to the start: not connected, not offline, no room.
    void Reset();

    // For tests that stand in for a transport: this device joined a room with
    // these players (this device's player among them, marked isLocal) and
    // properties; another player left; an event from another player arrived.
    void EnterRoom(const Table& properties, std::vector<Player> players);
    void PlayerLeft(int actorNumber);
    void Receive(const EventData& event);
    // The relay's word on the match's seats and on its end.
    void ReceiveSeats(const MatchSeating& seats);
    void ReceiveMatchEnd(const MatchEnd& end);
    void ReceiveMatchLog(const std::vector<EventData>& events);
    void ReceiveSeatAway(int seat, double secondsLeft);
    void ReceiveSeatBack(int seat);
    // The link drops as a network fault drops it (reason 0) or as the relay
    // closes it with that reason: mid-match the client starts signing in
    // again where a new sign-in can help. Without a transport it only counts
    // the grace down.
    void DropLinkForTests(int relayReason = 0);
    // Real seconds for the reconnect's back-off and grace (tests step it).
    void SetRealClockForTests(std::function<double()> now) { testNow_ = std::move(now); }
    // Events raised without a transport since the last call, kept only while
    // somebody records them (tests): kept always, a long offline session
    // would hold a copy of every event it ever raised.
    std::vector<EventData> TakeSentEvents();
    void RecordSentEvents(bool value) { recordSent_ = value; }
    // This device watches the room it is in (the relay's Watching, for tests without one).
    void WatchForTests() { watching_ = true; }

private:
    RoomClient();
    ~RoomClient();
    static RoomClient& Make();
    static inline RoomClient* instance_ = nullptr;
    double SharedTime() const;
    bool ServiceNow();
    void Queue(std::function<void()> notification);
    void ClearRoom();
    void ReadConnection(std::uint32_t timeoutMs);
    // Longer than this between two reads of the link mid-match: the relay's
    // shortest peer time-out has passed, so the link is taken for lost.
    static constexpr double kSleptSeconds = 10;
    double lastRead_ = 0;
    struct Handler;
    void Lost(const std::string& reason);
    // Real seconds of a steady clock: round trips are real time.
    static double RealNow();
    double ReconnectNow() const { return testNow_ ? testNow_() : RealNow(); }
    static bool WorthRetrying(std::uint32_t relayReason);
    void LinkDropped(const std::string& reason, bool retry);
    void TryReconnect();
    // Opens the link with `hello` once the source gave a ticket for it.
    void AskTicket();
    void TicketArrived(std::uint64_t ask, std::string ticket, bool refused);
    bool Open(std::string& error);
    void GiveUpReconnecting(const std::string& reason);
    void MatchSeatsArrived(const MatchSeating& seats);
    // Another node of the service holds the room (or takes the request):
    // the client moves there and asks again, out of the game's sight.
    void FollowRedirect(const wire::Redirect& to);
    void Redirected();
    void Ask(const wire::ClientMessage& request);

    struct Rejoin {
        bool active = false;
        double since = 0;        // real seconds when the link dropped
        double nextTry = 0;      // real seconds of the next sign-in
        double backOff = 0;      // real seconds until the try after that
        double timeScale = 1;    // the relay's, as it was
    };
    Rejoin rejoin_;
    std::function<double()> testNow_;
    std::string host_;
    std::uint16_t port_ = 0;
    bool matchOver_ = false;
    bool joinAsked_ = false;
    bool putBack_ = false;
    bool awaitingPutBack_ = false;
    bool signedInElsewhere_ = false;
    bool watching_ = false;
    std::string watchKey_;
    bool rematchAsked_ = false;

    bool connected_ = false;
    bool offline_ = false;
    bool inRoom_ = false;
    bool inLobby_ = false;
    bool creating_ = false;
    bool joinOrCreating_ = false;
    double offlineSince_ = 0;
    int localActor_ = 0;
    int masterActor_ = 0;  // 0: unknown, the lowest active actor counts
    int playersOnline_ = 0;
    int roomsOnline_ = 0;
    std::string disconnectReason_;
    RoomInfo room_;
    std::vector<Player> players_;
    std::optional<MatchSeating> seats_;
    std::vector<RoomInfo> roomList_;
    std::vector<EventData> sent_;
    bool recordSent_ = false;
    std::vector<std::function<void()>> pending_;
    std::unique_ptr<RoomConnection> connection_;
    std::string token_;
    std::string hello_;  // what Hello carries: the ticket, or the token without a source
    TicketSource ticketSource_;
    std::uint64_t ticketAsk_ = 0;  // a ticket answering an older ask is dropped
    bool awaitingTicket_ = false;
    NetworkClock clock_;
    // The room request on its way, asked again on the node a Redirect names;
    // a random join sent to a named room there falls back to itself.
    std::optional<wire::ClientMessage> asked_;
    std::optional<wire::ClientMessage> fallback_;
    std::string redirectRoom_;
    bool redirecting_ = false;
    bool lobbyWanted_ = false;
    int redirects_ = 0;  // since the last room joined, so two nodes cannot bounce a request forever
};

}  // namespace engine::room
