// A bounded soak of refereed matches over a lossy link: a few dozen matches
// at once, their people played by room clients (RoomConnection, the game's
// own link to the relay) through a loopback proxy that loses a tenth of the
// datagrams each way and delays the rest, overtaking some. Each device
// follows its match on its own rules core, asks for its rolls and picks a
// legal pawn. At the end every device of a match must have heard the same
// match, gone through the same boards, and agree with the relay's ranking.
//
// Every random choice comes from one seed (CROSSRACE_SOAK_SEED, else a fixed
// one): the plan of the matches, the rooms' dice, the pawns picked and the
// proxy's losses. What the seed cannot fix is the timing of the threads and
// sockets, so a repeated run plays the same plan with the same dice, but its
// time-outs may fall elsewhere.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "DelayProxy.h"
#include "RelayHarness.h"
#include "ReplayCheck.h"
#include "platform/room/RoomConnection.h"
#include "rules/Match.h"

using namespace relay_test;
namespace rules = crossrace::rules;
using crossrace::relay::RefereeSeat;
using engine::room::GetInt;
using engine::room::GetText;
using engine::room::RoomConnection;
using engine::room::Table;

namespace {

// The link: a tenth lost each way, the rest held 2-14 ms, so some overtake others.
constexpr double kLoss = 0.10;
constexpr double kDelaySeconds = 0.008;
constexpr double kJitterSeconds = 0.006;
// The relay's clock runs this much faster: Terminate's 480-600 s take 12-15 s,
// and a person's 15 s for a decision are still 375 ms, many round trips.
constexpr double kTimeScale = 40;
// A soak that has not ended by then holds a stuck match.
constexpr double kBoundSeconds = 120;
constexpr unsigned kDefaultSeed = 17;
// ENet drops a peer once one reliable command has been sent 7 times
// unanswered and 5 s have passed since its last send, and resends at doubling
// intervals. At a tenth lost each way a send or its answer fails about one
// time in five; with the game's 5-10 s a run beside the whole suite (a busy
// machine, longer resend intervals) had two healthy links dropped. The soak
// is about the match, so both ends wait longer here.
constexpr std::uint32_t kPeerTimeoutMinMs = 30000;
constexpr std::uint32_t kPeerTimeoutMaxMs = 60000;

unsigned SoakSeed() {
    const char* text = std::getenv("CROSSRACE_SOAK_SEED");
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : kDefaultSeed;
}

// A room's dice from the soak's seed and the room's name.
wire::Seed RoomSeed(unsigned soakSeed, const std::string& room) {
    std::seed_seq seq(room.begin(), room.end());
    std::vector<std::uint32_t> words(8);
    seq.generate(words.begin(), words.end());
    std::mt19937_64 random(soakSeed ^ (std::uint64_t(words[0]) << 32 | words[1]));
    wire::Seed seed{};
    for (auto& b : seed) b = static_cast<std::uint8_t>(random());
    return seed;
}

struct Plan {
    const char* mode;
    rules::Mode rulesMode;
    int seats;
    int people;  // the rest are the relay's computers
};

std::string Describe(const Plan& p) {
    return std::string(p.mode) + " with " + std::to_string(p.seats) + " seats, " + std::to_string(p.people) +
           (p.people == 1 ? " person" : " people");
}

// Every mode with two and four seats (TeamBattle is a four-seat mode), with
// people only and with computers in some seats, twice over.
std::vector<Plan> MakePlans(std::mt19937& random) {
    struct Kind {
        const char* mode;
        rules::Mode rulesMode;
        int seats;
    };
    const std::vector<Kind> kinds = {
        {"Classic", rules::Mode::Classic, 2},
        {"Classic", rules::Mode::Classic, 4},
        {"Terminate", rules::Mode::Terminate, 2},
        {"Terminate", rules::Mode::Terminate, 4},
        {"Raid", rules::Mode::Raid, 2},
        {"Raid", rules::Mode::Raid, 4},
        {"TeamBattle", rules::Mode::TeamBattle, 4},
    };
    std::vector<Plan> plans;
    for (int round = 0; round < 2; ++round)
        for (auto& k : kinds)
            for (bool computers : {false, true}) {
                int people = computers ? std::uniform_int_distribution<int>(1, k.seats - 1)(random) : k.seats;
                plans.push_back({k.mode, k.rulesMode, k.seats, people});
            }
    std::shuffle(plans.begin(), plans.end(), random);
    return plans;
}

wire::RoomOptions RoomFor(const Plan& p) {
    Table props{{"SelectedMode", std::string(p.mode)},
                {"NumberOfPlayers", std::to_string(p.seats)},
                {"BetAmount", std::string("10")}};
    return {p.people, props, {"SelectedMode", "NumberOfPlayers", "BetAmount"}, true, true, true};
}

// FNV-1a over everything the rules keep of a board.
std::uint64_t Digest(const rules::Match& m) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](int v) { h = (h ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))) * 1099511628211ull; };
    mix(m.Turn());
    mix(static_cast<int>(m.GetPhase()));
    mix(m.Held());
    mix(m.ExtraRollPending());
    for (int s = 0; s < m.SeatCount(); ++s) {
        const auto& seat = m.GetSeat(s);
        for (auto step : seat.step) mix(step);
        for (int v : {seat.points, seat.sixes, seat.missed}) mix(v);
        for (bool b : {seat.playing, seat.finished, seat.out, seat.left}) mix(b);
    }
    return h;
}

struct Game;

// One player's device: its link to the relay and its own view of the match.
class Device {
public:
    Device(Game& game, std::string id, unsigned pickSeed) : userId(std::move(id)), game_(game), pick_(pickSeed) {}

    void Open(std::uint16_t port) {
        port_ = port;
        std::string error;
        if (!link.Open("127.0.0.1", port, error)) Fault("no link: " + error);
    }
    void Pump();

    bool Ended() const { return ended.has_value(); }
    int MySeat() const { return seats ? seats->yourSeat : -1; }

    std::string userId;
    std::string ticket;
    RoomConnection link;
    bool welcomed = false;
    bool inRoom = false;
    bool joinSent = false;
    int playersInRoom = 0;
    std::optional<wire::MatchSeats> seats;
    std::optional<wire::MatchEnded> ended;
    std::vector<wire::RelayMessage> heard;  // the relay's match messages, in the order they came
    rules::Match match;
    std::uint64_t boards = 0;  // a digest of every board it went through, in order
    int timeouts = 0;
    std::vector<wire::Rejected> rejected;
    std::string fault;  // the first thing this device found wrong
    double lastHeard = 0;

private:
    void Fault(const std::string& what) {
        if (fault.empty()) fault = what;
    }
    void Handle(const wire::RelayMessage& m);
    void Apply(const wire::Event& e);
    void Play();

    Game& game_;
    std::mt19937 pick_;
    bool asked_ = false;
    std::uint16_t port_ = 0;
    // A Hello lost often enough on the lossy link misses the relay's deadline;
    // the game then connects again, and so does this device, a few times.
    int signInTries_ = 1;
    bool reopen_ = false;
};

struct Game {
    Plan plan;
    std::string room;
    std::vector<std::unique_ptr<Device>> devices;  // the first makes the room and closes it
    bool created = false;
    bool closed = false;
};

void Device::Pump() {
    std::vector<RoomConnection::Incoming> in;
    link.Poll(in);
    for (auto& i : in) {
        if (i.kind == RoomConnection::Incoming::Kind::Connected) {
            enet_peer_timeout(&link.HostForTests()->peers[0], 0, kPeerTimeoutMinMs, kPeerTimeoutMaxMs);
            link.Send(wire::Hello{wire::kProtocolVersion, ticket});
        } else if (i.kind == RoomConnection::Incoming::Kind::Disconnected) {
            if (!reopen_) Fault("the link was lost (reason " + std::to_string(i.disconnectData) + ")");
        } else {
            Handle(i.message);
        }
    }
    if (reopen_) {
        reopen_ = false;
        link.Close();
        Open(port_);
        return;
    }
    if (!welcomed || !fault.empty()) return;
    bool creator = this == game_.devices.front().get();
    if (creator && !game_.created) {
        link.Send(wire::CreateRoom{game_.room, RoomFor(game_.plan)});
        game_.created = true;
    }
    if (!creator && !joinSent && game_.devices.front()->inRoom) {
        link.Send(wire::JoinRoom{game_.room});
        joinSent = true;
    }
    // The master closes the room once everyone is in, as the lobby does.
    if (creator && inRoom && !game_.closed && playersInRoom == game_.plan.people) {
        if (game_.plan.people < game_.plan.seats) link.Send(wire::RaiseEvent{18, std::nullopt});
        link.Send(wire::SetRoomFlags{false, true});
        game_.closed = true;
    }
    if (seats && !ended) Play();
}

void Device::Handle(const wire::RelayMessage& m) {
    if (std::holds_alternative<wire::Welcome>(m)) {
        welcomed = true;
    } else if (auto* r = std::get_if<wire::Refused>(&m)) {
        if (r->reason == wire::Reason::HelloMissing && !welcomed && signInTries_ < 4) {
            ++signInTries_;
            reopen_ = true;
        } else {
            Fault("refused at sign-in: " + r->message);
        }
    } else if (auto* f = std::get_if<wire::JoinFailed>(&m)) {
        Fault("join failed: " + f->message);
    } else if (auto* j = std::get_if<wire::JoinedRoom>(&m)) {
        inRoom = true;
        playersInRoom = static_cast<int>(j->room.players.size());
    } else if (std::holds_alternative<wire::PlayerEntered>(m)) {
        ++playersInRoom;
    } else if (std::holds_alternative<wire::PlayerLeft>(m)) {
        Fault("a player left");
    } else if (auto* s = std::get_if<wire::MatchSeats>(&m)) {
        if (seats) Fault("a second MatchSeats");
        seats = *s;
        match = rules::Match(game_.plan.rulesMode, static_cast<int>(s->seats.size()));
        for (std::size_t i = 0; i < s->seats.size(); ++i)
            if (s->seats[i].bot) match.SetStrength(static_cast<int>(i), rules::Strength::Normal);
        boards = Digest(match);
    } else if (auto* e = std::get_if<wire::Event>(&m)) {
        if (e->sender != 0) return;  // a member's own event (the AddBot), not the match
        heard.push_back(m);
        lastHeard = Now();
        Apply(*e);
    } else if (auto* p = std::get_if<wire::PropertiesChanged>(&m)) {
        if (p->sender == 0) heard.push_back(m);
    } else if (auto* end = std::get_if<wire::MatchEnded>(&m)) {
        if (ended) Fault("a second MatchEnded");
        ended = *end;
        heard.push_back(m);
    } else if (auto* no = std::get_if<wire::Rejected>(&m)) {
        rejected.push_back(*no);
    }
}

void Device::Apply(const wire::Event& e) {
    if (!seats) return Fault("match event " + std::to_string(e.code) + " before MatchSeats");
    if (ended) return Fault("match event " + std::to_string(e.code) + " after MatchEnded");
    asked_ = false;
    std::string at = "event " + std::to_string(heard.size()) + " (code " + std::to_string(e.code) + "): ";
    const Table empty;
    const Table& c = e.content ? *e.content : empty;
    if (e.code == 22) {
        int first = -1;
        for (std::size_t s = 0; s < seats->seats.size(); ++s)
            if (seats->seats[s].userId == GetText(c, "turn")) first = static_cast<int>(s);
        if (!match.GiveFirstTurn(first)) Fault(at + "a first turn the rules refuse");
    } else if (e.code == 24) {
        if (GetInt(c, "PlayerIndex") != match.Turn()) Fault(at + "a roll for a seat without the turn");
        if (match.ApplyRoll(GetInt(c, "DiceValue").value_or(0)).result == rules::RollResult::Refused)
            Fault(at + "a roll the rules refuse");
    } else if (e.code == 23) {
        if (GetInt(c, "PlayerIndex") != match.Turn() || GetInt(c, "MoveValue") != match.Held())
            Fault(at + "a choice for another seat or value");
        if (!match.ApplyChoice(GetInt(c, "ClickedPawn").value_or(-1)).accepted) Fault(at + "a choice the rules refuse");
    } else if (e.code == 25) {
        if (GetInt(c, "PlayerTurn") != match.Turn()) Fault(at + "a time-out for a seat without the turn");
        if (!match.ApplyMissedTurn().accepted) Fault(at + "a time-out the rules refuse");
        ++timeouts;
    } else {
        Fault(at + "an event the relay does not send");
    }
    boards = (boards ^ Digest(match)) * 1099511628211ull;
}

// An honest player: asks once per decision of its own, then waits for the
// relay's word (any match event) before it asks again.
void Device::Play() {
    int me = MySeat();
    if (asked_ || me < 0 || match.Turn() != me) return;
    asked_ = true;
    if (match.GetPhase() == rules::Phase::AwaitRoll) {
        link.Send(wire::RaiseEvent{24, Table{{"PlayerIndex", me}}});
    } else if (match.GetPhase() == rules::Phase::AwaitChoice) {
        auto legal = match.LegalPawns(match.Held());
        int pawn = legal[std::uniform_int_distribution<int>(0, legal.count - 1)(pick_)];
        link.Send(wire::RaiseEvent{23, Table{{"PlayerIndex", me}, {"ClickedPawn", pawn}, {"MoveValue", match.Held()}}});
    }
}

std::vector<RefereeSeat> SeatsOf(const wire::MatchSeats& m) {
    std::vector<RefereeSeat> out;
    for (auto& s : m.seats) out.push_back({s.userId, s.nickName, s.bot});
    return out;
}

// Where two devices' match messages part, or "" when they do not.
std::string FirstDifference(const std::vector<wire::RelayMessage>& a, const std::vector<wire::RelayMessage>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return "message " + std::to_string(i) + " differs";
    if (a.size() != b.size()) return std::to_string(a.size()) + " messages against " + std::to_string(b.size());
    return "";
}

std::string Stuck(const Game& g) {
    std::ostringstream out;
    out << "room " << g.room << " (" << Describe(g.plan) << ") did not end:";
    for (auto& d : g.devices) {
        out << "\n  " << d->userId << ": " << (d->welcomed ? "" : "not signed in, ")
            << (d->inRoom ? "" : "not in the room, ")
            << (d->seats ? "seat " + std::to_string(d->MySeat()) : std::string("no seats")) << ", " << d->heard.size()
            << " match messages, turn " << d->match.Turn() << " phase " << int(d->match.GetPhase()) << " held "
            << d->match.Held() << ", last event " << (d->lastHeard > 0 ? Now() - d->lastHeard : -1) << " s ago, "
            << d->rejected.size() << " refused" << (d->fault.empty() ? "" : ", " + d->fault);
    }
    return out.str();
}

}  // namespace

TEST(RefereedSoak, MatchesOverALossyLinkEndAlikeOnEveryDeviceAndAsTheRelaySaid) {
    const unsigned seed = SoakSeed();
    SCOPED_TRACE("soak seed " + std::to_string(seed) + " (repeat with CROSSRACE_SOAK_SEED=" + std::to_string(seed) +
                 ")");
    std::mt19937 random(seed);
    RelayHarness h([&](RelayConfig& c) {
        c.timeScale = kTimeScale;
        c.peerTimeoutMinMs = kPeerTimeoutMinMs;
        c.peerTimeoutMaxMs = kPeerTimeoutMaxMs;
        c.roomSeed = [seed](const std::string& room) { return RoomSeed(seed, room); };
    });
    std::vector<Plan> plans = MakePlans(random);
    DelayProxy link(h.port, kDelaySeconds, kJitterSeconds, static_cast<unsigned>(random()), kLoss);
    std::vector<Game> games;
    games.reserve(plans.size());  // the devices hold on to their game
    for (const Plan& plan : plans) {
        Game& g = games.emplace_back();
        g.plan = plan;
        g.room = std::to_string(500000 + games.size());
        for (int p = 0; p < plan.people; ++p) {
            // Ids sort like the seats, but not always with the master first.
            std::string id = "s" + g.room + "p" + std::to_string((p + games.size()) % plan.people);
            h.web.Add("token-" + id, id, id);
            g.devices.push_back(std::make_unique<Device>(g, id, static_cast<unsigned>(random())));
            g.devices.back()->ticket = h.web.TicketFor("token-" + id);
        }
    }
    for (auto& g : games)
        for (auto& d : g.devices) d->Open(link.port());

    double start = Now();
    auto allEnded = [&] {
        for (auto& g : games)
            for (auto& d : g.devices)
                if (!d->Ended() && d->fault.empty()) return false;
        return true;
    };
    while (!allEnded() && Now() - start < kBoundSeconds) {
        h.relay->Update(Now());
        for (auto& g : games)
            for (auto& d : g.devices) d->Pump();
        h.relay->Wait(0.001);
    }
    double took = Now() - start;

    int devices = 0, events = 0, timeouts = 0, refused = 0;
    for (auto& g : games) {
        SCOPED_TRACE("room " + g.room + ": " + Describe(g.plan));
        const Device& first = *g.devices.front();
        for (auto& d : g.devices) {
            ++devices;
            refused += static_cast<int>(d->rejected.size());
            EXPECT_EQ(d->fault, "") << d->userId;
        }
        if (!std::all_of(g.devices.begin(), g.devices.end(), [](auto& d) { return d->Ended(); })) {
            ADD_FAILURE() << Stuck(g);
            continue;
        }
        events += static_cast<int>(first.heard.size());
        timeouts += first.timeouts;
        const wire::MatchEnded& ended = *first.ended;
        EXPECT_EQ(ended.seed, wire::ToHex(RoomSeed(seed, g.room)));
        EXPECT_EQ(first.seats->mode, g.plan.mode);
        EXPECT_EQ(first.seats->seats.size(), static_cast<std::size_t>(g.plan.seats));
        for (auto& d : g.devices) {
            SCOPED_TRACE(d->userId);
            // One match: the same seats, the same messages, the same boards.
            EXPECT_EQ(d->seats->seats, first.seats->seats);
            EXPECT_EQ(d->seats->commitment, first.seats->commitment);
            if (d->MySeat() < 0 || ended.points.size() != d->seats->seats.size()) {
                ADD_FAILURE() << "seat " << d->MySeat() << ", points for " << ended.points.size() << " seats";
                continue;
            }
            EXPECT_EQ(d->seats->seats[static_cast<std::size_t>(d->MySeat())].userId, d->userId);
            EXPECT_EQ(FirstDifference(d->heard, first.heard), "");
            EXPECT_EQ(d->boards, first.boards);
            EXPECT_EQ(Digest(d->match), Digest(first.match));
            // Its own rules core ranks as the relay did, with the relay's points.
            auto ranking = d->match.GetRanking();
            EXPECT_EQ(std::vector<std::int32_t>(ranking.seat.begin(), ranking.seat.begin() + ranking.count),
                      ended.ranking);
            for (int s = 0; s < d->match.SeatCount(); ++s)
                EXPECT_EQ(d->match.GetSeat(s).points, ended.points[static_cast<std::size_t>(s)]) << "seat " << s;
            // And the revealed seed accounts for every roll it saw.
            EXPECT_EQ(ReplayCheck(g.plan.rulesMode, SeatsOf(*d->seats), d->seats->commitment, d->heard), "");
        }
    }
    // The link did lose what it should.
    EXPECT_GT(link.Lost(), link.Received() * kLoss / 2);
    std::cout << "[ soak ] seed " << seed << ": " << games.size() << " matches, " << devices << " devices, " << events
              << " match messages, " << timeouts << " time-outs, " << refused << " refusals, " << link.Lost() << " of "
              << link.Received() << " datagrams lost, " << took << " s\n";
}
