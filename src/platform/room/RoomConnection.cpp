#include "platform/room/RoomConnection.h"

#include <enet/enet.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/log/Log.h"
#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"

namespace engine::room {

namespace {
bool EnetReady() {
    static const bool ready = enet_initialize() == 0;
    return ready;
}
// Milliseconds without an acknowledgement before the link counts as lost.
// ENet doubles each resend's wait: at a tenth lost each way 5-10 s dropped
// healthy links; a link that is really gone still comes back well within
// the relay's 60 s hold of the seat.
constexpr std::uint32_t kTimeoutMinMs = 10000;
constexpr std::uint32_t kTimeoutMaxMs = 20000;
// A relay that has not answered the connection by then is not there (ENet
// itself would keep trying for some 15 s).
constexpr std::chrono::seconds kConnectTimeout{5};
// A socket that keeps failing is logged once in so long, not on every pump.
constexpr std::chrono::seconds kErrorLogInterval{2};
}  // namespace

// Drops the link without a goodbye; a caller who wants one calls Close first.
RoomConnection::~RoomConnection() { Release(); }

bool RoomConnection::Open(const std::string& host, std::uint16_t port, std::string& error) {
    // Opening again replaces the earlier link, whose host would otherwise leak.
    Release();
    if (!EnetReady()) {
        error = "the network library could not start";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        error = "the room service's host " + host + " is unknown";
        return false;
    }
    address.port = port;
    // A null address makes a host that only connects outwards; 1 is the single peer, and the two
    // zeros leave the bandwidth unlimited.
    host_ = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
    if (!host_) {
        error = "no network socket could be opened";
        return false;
    }
    // The relay's frames are bounded; a bigger one is refused by ENet already.
    host_->maximumPacketSize = wire::kMaxRelayFrameBytes;
    peer_ = enet_host_connect(host_, &address, wire::kChannelCount, 0);
    if (!peer_) {
        Release();
        error = "no connection to " + host + ":" + std::to_string(port) + " could be started";
        return false;
    }
    // The 0 keeps ENet's default for the retry limit; only the two time bounds are replaced.
    enet_peer_timeout(peer_, 0, kTimeoutMinMs, kTimeoutMaxMs);
    connectBy_ = std::chrono::steady_clock::now() + kConnectTimeout;
    return true;
}

bool RoomConnection::Send(const wire::ClientMessage& message) {
    if (!peer_ || !connected_) return false;
    // The encoder checks no limits, so the finished frame is read back with the decoder for client
    // frames before it goes out.
    wire::Bytes bytes = wire::Encode(message);
    wire::DecodeError why = wire::DecodeError::None;
    // What the relay could not read would cost this client a strike there.
    if (!wire::DecodeClientFrame(bytes, &why)) {
        Log::Error(std::string("A message to the room service was not sent: ") + wire::DecodeErrorText(why));
        return false;
    }
    wire::Code code = wire::CodeOf(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            wire::IsReliable(code) ? ENET_PACKET_FLAG_RELIABLE
                                                                   : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet) return false;
    // ENet owns the packet once this succeeds; on failure it is still ours to destroy. Success
    // means queued, not delivered.
    if (enet_peer_send(peer_, wire::ChannelOf(code), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void RoomConnection::Poll(std::vector<Incoming>& out, std::uint32_t timeoutMs) {
    if (!host_) return;
    ENetEvent event;
    int got = enet_host_service(host_, &event, timeoutMs);
    if (got < 0) {
        // A socket call failed: sendto with ENOBUFS or EPERM, a network that
        // is changing, a wait cut short by a signal. ENet keeps what it was
        // sending and sends it again on the next pump; only its own
        // disconnect or time-out ends the link.
        ++socketErrors;
        auto now = std::chrono::steady_clock::now();
        if (now >= nextErrorLog_) {
            nextErrorLog_ = now + kErrorLogInterval;
            Log::Error(std::string("The link to the room service hit a network error (") + std::strerror(errno) +
                       "); trying again");
        }
        got = enet_host_check_events(host_, &event);  // what it had taken in before the failure
    }
    if (got <= 0 && !connected_ && std::chrono::steady_clock::now() > connectBy_) {
        // Nobody answered the connection in time.
        out.push_back({Incoming::Kind::Disconnected, {}, 0});
        Release();
        return;
    }
    while (got > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected_ = true;
                out.push_back({Incoming::Kind::Connected, {}, 0});
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                wire::DecodeError why = wire::DecodeError::None;
                auto message = wire::DecodeRelayFrame({event.packet->data, event.packet->dataLength}, &why);
                enet_packet_destroy(event.packet);
                if (message) {
                    out.push_back({Incoming::Kind::Message, std::move(*message), 0});
                } else {
                    ++badFrames;
                    Log::Error(std::string("A frame from the room service could not be read: ") +
                               wire::DecodeErrorText(why));
                }
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                out.push_back({Incoming::Kind::Disconnected, {}, event.data});
                peer_ = nullptr;
                connected_ = false;
                Release();
                return;
            case ENET_EVENT_TYPE_NONE: break;
        }
        got = enet_host_check_events(host_, &event);
    }
}

void RoomConnection::Close(std::uint32_t waitMs) {
    if (!host_) return;
    if (peer_ && connected_) {
        // What was sent goes first, then the goodbye; wait briefly for its answer.
        enet_peer_disconnect_later(peer_, 0);
        ENetEvent event;
        // Waits in rounds of up to 10 ms: a waitMs of 25 gives three rounds.
        for (std::uint32_t waited = 0; waited < waitMs; waited += 10) {
            int got = enet_host_service(host_, &event, 10);
            // Late messages are discarded, but their packets came with the event and must still be
            // freed.
            if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (got > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT) break;
            if (got < 0) break;
        }
    }
    Release();
}

void RoomConnection::Release() {
    // Destroying the host frees its peer as well, which is why peer_ is cleared with it.
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
}

}  // namespace engine::room
