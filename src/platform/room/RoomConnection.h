#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/room/wire/Messages.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace engine::room {

// The link to the room relay: one ENet client host with one peer, speaking
// the relay's frames. It knows nothing of rooms; the client reads what it
// hands over.
class RoomConnection {
public:
    struct Incoming {
        enum class Kind { Connected, Message, Disconnected } kind = Kind::Message;
        wire::RelayMessage message;
        std::uint32_t disconnectData = 0;  // the relay's reason, when it closed the link
    };

    RoomConnection() = default;
    ~RoomConnection();
    RoomConnection(const RoomConnection&) = delete;
    RoomConnection& operator=(const RoomConnection&) = delete;

    // Starts connecting; Connected or Disconnected follows from Poll.
    bool Open(const std::string& host, std::uint16_t port, std::string& error);
    bool IsOpen() const { return host_ != nullptr; }
    // Sends one message on its channel. A message that the relay would not
    // read (past a limit, a text that is not UTF-8) is not sent.
    bool Send(const wire::ClientMessage& message);
    // Runs ENet: sends what is queued, and appends what arrived. Waits up to
    // timeoutMs for the first arrival. A failed socket call is tried again on
    // the next Poll; Disconnected comes only from ENet's own disconnect or
    // time-out, or a connection that was not answered in time.
    void Poll(std::vector<Incoming>& out, std::uint32_t timeoutMs = 0);
    // Says goodbye after what is queued, waiting up to waitMs for the answer.
    void Close(std::uint32_t waitMs = 0);
    // Frames from the relay that could not be read, and socket calls that
    // failed (each tried again on the next Poll).
    int badFrames = 0;
    int socketErrors = 0;
    // The ENet host, for tests that make its socket calls fail.
    ENetHost* HostForTests() const { return host_; }

private:
    void Release();

    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    std::chrono::steady_clock::time_point connectBy_;
    std::chrono::steady_clock::time_point nextErrorLog_;
};

}  // namespace engine::room
