#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "RedisLink.h"
#include "platform/room/wire/Messages.h"

namespace crossrace::relay {

namespace wire = engine::room::wire;

// Where a node takes clients.
struct NodeAddress {
    std::string host;
    int port = 0;
};

struct DirectoryConfig {
    std::string redisHost;
    int redisPort = 0;
    std::string node;       // this node's name, unique among the nodes
    NodeAddress advertise;  // where clients reach this node
    int capacity = 0;       // players this node takes; 0: no limit of its own
};

// A room other nodes' random joins may reserve a seat in.
struct JoinableRoom {
    std::string name;
    std::string index;  // IndexKey of its size and listed properties
    int players = 0;
    int maxPlayers = 0;
    double since = 0;  // wall-clock seconds it became joinable: the oldest wins
};

// What a node says of itself with each heartbeat.
struct NodeState {
    int players = 0;
    int rooms = 0;
    bool draining = false;
    std::vector<wire::RoomEntry> listed;  // its rooms as the lobby lists them
    std::vector<JoinableRoom> joinable;
    std::vector<std::pair<std::string, std::int64_t>> codes;  // private codes held, with their epochs
};

// The copy in Redis of every node's rooms, codes, counts and sign-ins. Each
// node stays the authority over its own rooms and rewrites its part with
// each heartbeat into entries that expire, so a dead node's part vanishes
// by itself and a part lost by mistake comes back. Nothing here waits:
// requests go to RedisLink, and Poll hands back what was answered.
class Directory {
public:
    // Entries of a heartbeat live this long, in milliseconds.
    static constexpr int kLeaseMs = 3000;
    // A random join's reservation of a seat lives this long.
    static constexpr int kReservationMs = 15000;

    explicit Directory(DirectoryConfig config);

    struct Answer {
        enum class Kind { Seat, Claim, Locate } kind = Kind::Seat;
        std::uint64_t client = 0;  // the asking connection's serial
        bool ok = false;            // a seat reserved, the code claimed, the room found
        bool unavailable = false;   // Redis did not answer
        std::string room;
        NodeAddress where;
        std::int64_t epoch = 0;
    };
    struct Events {
        std::vector<Answer> answers;
        std::vector<std::string> kicks;             // players signed in on another node since
        std::vector<wire::RoomEntry> listChanges;   // other nodes' rooms, for the lobby
        std::vector<std::string> fenced;            // codes another node holds now
        std::vector<std::pair<std::string, std::int64_t>> reclaimed;  // codes held again, new epoch
    };

    // A seat in the oldest joinable room of another node with this index.
    void AskSeat(std::uint64_t client, const std::string& index, const std::string& playerId);
    // The private code for a room of this node, once across all nodes.
    void Claim(std::uint64_t client, const std::string& code);
    // The node of a room (a private code, or another node's listed room).
    void Locate(std::uint64_t client, const std::string& name);
    void Release(const std::string& code, std::int64_t epoch);
    // A player with a reservation arrived (or none was held): it is used,
    // and a room that still has seats takes its place by age again.
    void Arrived(const std::string& room, const std::string& playerId, const JoinableRoom* stillJoinable);
    void SignedIn(const std::string& playerId);
    // Changes of this node's rooms, for the lobbies of every node and for
    // other nodes' random joins.
    void Changed(const std::vector<wire::RoomEntry>& listChanges, const std::vector<JoinableRoom>& joinable,
                 const std::vector<std::pair<std::string, std::string>>& notJoinable);
    void Heartbeat(const NodeState& state, double now);
    Events Poll(double now);

    // Players and rooms on the other live nodes, as last read.
    std::pair<int, int> OthersCounts() const;
    std::vector<wire::RoomEntry> RemoteEntries() const;
    // A live node other than this one that takes players and rooms.
    std::optional<NodeAddress> SpareNode() const;
    const std::string& Node() const { return config_.node; }
    // Readable when answers are waiting for Poll.
    int WakeFd() const { return link_->WakeFd(); }

    // The key of random joins that meet: a room's size and its listed
    // properties, or a search's size and expected properties.
    static std::string IndexKey(std::int32_t maxPlayers, const engine::room::Table& properties);

private:
    enum class Ask { Seat, Claim, Locate, Heartbeat, Read, Ignore };
    struct Pending {
        Ask ask = Ask::Ignore;
        std::uint64_t client = 0;
        std::string name;
        std::vector<std::string> codes;  // Renew: in command order, from reply firstCode
        std::size_t firstCode = 0;
        bool withLists = false;          // Read
    };
    struct Remote {
        NodeAddress where;
        int players = 0, rooms = 0, capacity = 0;
        bool draining = false;
        std::int64_t version = -1;
        std::map<std::string, wire::RoomEntry> entries;
    };

    void Send(Pending pending, std::vector<RedisCommand> commands);
    void AddRoom(std::vector<RedisCommand>& commands, const JoinableRoom& r) const;
    void ReadNodes(bool withLists);
    void ApplyRead(const RedisReply& reply, bool withLists, Events& out);
    void ApplyDiff(const std::string& payload, Events& out);
    void Forget(const std::string& node, Events& out);

    DirectoryConfig config_;
    std::unique_ptr<RedisLink> link_;
    std::uint64_t nextTicket_ = 1;
    std::unordered_map<std::uint64_t, Pending> pending_;
    std::map<std::string, Remote> nodes_;
    std::int64_t version_ = 0;        // of this node's published changes
    bool fullReadWanted_ = true;
    bool fullReadInFlight_ = false;
    std::vector<Answer> refusedAnswers_;  // asks the link would not take
    std::vector<std::string> heldDiffs_;  // arrived while a full read was out
    double nextFullRead_ = 0;
};

}  // namespace crossrace::relay
