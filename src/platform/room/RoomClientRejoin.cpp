#include <algorithm>

#include "platform/log/Log.h"
#include "platform/room/RoomClient.h"
#include "platform/room/RoomConnection.h"
#include "platform/room/wire/Limits.h"
#include "platform/room/wire/Messages.h"

// The room client staying in a match: signing in again after a drop, and the
// test hooks of the seats held and the log of a match put back.
namespace engine::room {

namespace {
// Real seconds between sign-in tries while reconnecting: the first at once,
// then doubling up to the longest.
constexpr double kFirstBackOff = 0.5;
constexpr double kLongestBackOff = 4;
}  // namespace

// A link the relay closed for any other reason would come back the same way: no retry.
bool RoomClient::WorthRetrying(std::uint32_t reason) {
    auto r = static_cast<wire::Reason>(reason);
    return r == wire::Reason::None || r == wire::Reason::ShuttingDown || r == wire::Reason::Busy ||
           r == wire::Reason::TokenCheckUnavailable || r == wire::Reason::TicketExpired;
}

void RoomClient::LinkDropped(const std::string& reason, bool retry) {
    // A watcher holds no seat to be put back into.
    bool midMatch = inRoom_ && seats_ && !matchOver_ && !offline_ && !watching_;
    if (rejoin_.active) {
        if (connection_ && !connection_->IsOpen()) connection_.reset();
        connected_ = inLobby_ = awaitingPutBack_ = false;
        if (!retry) {
            GiveUpReconnecting(disconnectReason_.empty() ? reason : disconnectReason_);
            return;
        }
        disconnectReason_.clear();
        Log::Info("The room service is not back yet: " + reason);
        return;
    }
    if (!midMatch || !retry) {
        Lost(reason);
        return;
    }
    if (connection_ && !connection_->IsOpen()) connection_.reset();
    connected_ = inLobby_ = awaitingPutBack_ = false;
    double now = ReconnectNow();
    rejoin_ = {true, now, now, kFirstBackOff, clock_.Started() ? clock_.TimeScale() : 1};
    ClearRoom();
    disconnectReason_.clear();
    Log::Error("Lost the room service during a match (" + reason + "); signing in again");
    onReconnecting();
}

double RoomClient::GraceSecondsLeft() const {
    if (!rejoin_.active) return 0;
    double left = wire::kRejoinGraceSeconds - (ReconnectNow() - rejoin_.since) * rejoin_.timeScale;
    return std::max(0.0, left);
}

void RoomClient::TryReconnect() {
    if (!rejoin_.active || connection_ || awaitingTicket_) return;
    double now = ReconnectNow();
    if (GraceSecondsLeft() <= 0) {
        GiveUpReconnecting("the room service did not take this device back in time");
        return;
    }
    if (now < rejoin_.nextTry) return;
    rejoin_.nextTry = now + rejoin_.backOff;
    rejoin_.backOff = std::min(kLongestBackOff, rejoin_.backOff * 2);
    if (host_.empty()) return;  // a test without a transport
    if (ticketSource_) {
        AskTicket();
        return;
    }
    std::string error;
    Open(error);
}

void RoomClient::GiveUpReconnecting(const std::string& reason) {
    rejoin_ = {};
    awaitingTicket_ = false;
    if (connection_) connection_->Close();
    connection_.reset();
    Lost(reason);
}

void RoomClient::StopReconnecting() {
    if (!rejoin_.active) return;
    rejoin_ = {};
    awaitingTicket_ = false;
    if (connection_) connection_->Close();
    connection_.reset();
    connected_ = inLobby_ = awaitingPutBack_ = false;
    Queue([this] { onDisconnected(); });
}

void RoomClient::MatchSeatsArrived(const MatchSeating& seats) {
    seats_ = seats;
    rejoin_ = {};
    onMatchSeats(seats);
}

void RoomClient::ReceiveMatchLog(const std::vector<EventData>& events) {
    Queue([this, events] { onMatchLog(events); });
}

void RoomClient::ReceiveSeatAway(int seat, double secondsLeft) {
    Queue([this, seat, secondsLeft] { onSeatAway(seat, secondsLeft); });
}

void RoomClient::ReceiveSeatBack(int seat) {
    Queue([this, seat] { onSeatBack(seat); });
}

void RoomClient::DropLinkForTests(int relayReason) {
    if (connection_) connection_->Close();
    connection_.reset();
    auto reason = static_cast<wire::Reason>(relayReason);
    if (reason == wire::Reason::SignedInElsewhere) signedInElsewhere_ = true;
    std::string text = relayReason ? wire::ReasonText(reason) : "the link dropped";
    if (relayReason) disconnectReason_ = text;
    bool retry = WorthRetrying(static_cast<std::uint32_t>(relayReason));
    Queue([this, text, retry] { LinkDropped(text, retry); });
}

void RoomClient::ReceiveMatchEnd(const MatchEnd& end) {
    Queue([this, end] {
        matchOver_ = true;
        onMatchEnded(end);
    });
}

}  // namespace engine::room
