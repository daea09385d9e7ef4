// A watcher's catch-up on a match of 400 events (goal: under 100 ms). Once
// from the frames: the relay's MatchLog frames read, the board scene loaded
// and brought to the present, beside a player's own catch-up after a rejoin
// on the same frames and the bare decode of the frames; before timing, both
// boards must stand where the rules core stands after the log. Once whole,
// through a relay in this process on loopback: from the watch request to the
// board standing where the players' stand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "MatchFollower.h"
#include "RelayHarness.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"
#include "rules/Match.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "lobby/MatchWatcher.h"
#include "turn/BoardModel.h"

namespace {

namespace wire = engine::room::wire;
using engine::room::Table;

constexpr int kEvents = 400;
const std::vector<std::string> kIds = {"p1000000001", "p1000000002", "p1000000003", "p1000000004"};

// A match as the relay logs it: seeded rolls, the first legal pawn, now and
// then a turn that runs out. Also where the rules core stands after it.
struct Log {
    std::vector<wire::Bytes> frames;
    std::string present;
    int events = 0;
};

std::string Pawns(const crossrace::rules::Match& m) {
    std::string out;
    for (int s = 0; s < m.SeatCount(); ++s)
        for (int step : m.GetSeat(s).step) out += std::to_string(step) + ",";
    return out;
}
std::string Positions(const crossrace::rules::Match& m) { return Pawns(m) + "turn " + std::to_string(m.Turn()); }

Log MakeLog() {
    crossrace::rules::Match m(crossrace::rules::Mode::Classic, 4);
    std::vector<wire::LoggedEvent> events{{22, Table{{"turn", kIds[0]}}}};
    m.GiveFirstTurn(0);
    std::mt19937 dice(19);
    while (static_cast<int>(events.size()) < kEvents && m.Turn() >= 0) {
        int seat = m.Turn();
        if (events.size() % 97 == 0) {
            events.push_back({25, Table{{"PlayerTurn", seat}}});
            m.ApplyMissedTurn();
        } else if (m.GetPhase() == crossrace::rules::Phase::AwaitChoice) {
            int pawn = m.LegalPawns(m.Held())[0];
            events.push_back({23, Table{{"PlayerIndex", seat}, {"ClickedPawn", pawn}, {"MoveValue", m.Held()}}});
            m.ApplyChoice(pawn);
        } else {
            int value = static_cast<int>(dice() % 6) + 1;
            events.push_back({24, Table{{"DiceValue", value}, {"PlayerIndex", seat}}});
            m.ApplyRoll(value);
        }
    }
    Log log;
    for (std::size_t i = 0; i < events.size(); i += wire::kMaxMatchLogChunk) {
        wire::MatchLog chunk;
        for (std::size_t k = i; k < events.size() && k < i + wire::kMaxMatchLogChunk; ++k) chunk.events.push_back(events[k]);
        log.frames.push_back(wire::Encode(wire::RelayMessage{chunk}));
    }
    log.present = Positions(m);
    log.events = static_cast<int>(events.size());
    return log;
}

const Log& TheLog() {
    static const Log log = MakeLog();
    return log;
}

// The frames as the room client reads them.
std::vector<engine::room::EventData> Decode(const Log& log) {
    std::vector<engine::room::EventData> events;
    for (const auto& frame : log.frames) {
        auto m = wire::DecodeRelayFrame(frame);
        for (auto& e : std::get<wire::MatchLog>(*m).events) events.push_back({e.code, e.content, 0});
    }
    return events;
}

// The board put into the match with the log: as a watcher (no seat) or as the
// player of seat 0. Returns where it stands once it has caught up.
struct Board {
    engine::Engine engine;
    explicit Board(bool watcher) {
        engine::Preferences::OpenInMemory();
        auto& room = engine::room::RoomClient::Instance();
        room.Reset();
        engine.LoadSceneNow(crossrace::scenes::kStart);
        room.SetOfflineMode(false);
        std::string me = watcher ? "w1000000000" : kIds[0];
        std::vector<engine::room::Player> players;
        engine::room::MatchSeating seats{"Classic", {}, watcher ? -1 : 0, 15, ""};
        auto& temp = *crossrace::TempGameManager::instance;
        temp.playersInfo.clear();
        for (int s = 0; s < 4; ++s) {
            const std::string& id = kIds[static_cast<std::size_t>(s)];
            players.push_back({s + 1, id, "P" + std::to_string(s), id == me, false});
            seats.seats.push_back({id, "P" + std::to_string(s), false});
            temp.playersInfo.emplace_back(s, false, "P" + std::to_string(s), id);
        }
        room.EnterRoom({{"StartTime", 0.0}}, players);
        if (watcher) room.WatchForTests();
        room.UserId = me;
        crossrace::GameManager::Instance().SetMyPlayFabId(me);
        temp.selectedGameMode = crossrace::SelectedGameMode::Classic;
        temp.numberOfPlayers = 4;
        temp.numberOfPlayersEnum = crossrace::NumberOfPlayers::FourPlayers;
        room.ReceiveSeats(seats);
        room.AttachTo(engine);
    }
    std::string CatchUp(const Log& log) {
        engine::room::RoomClient::Instance().ReceiveMatchLog(Decode(log));
        engine.LoadSceneNow(crossrace::scenes::kOfflinePlay);
        auto* game = crossrace::OfflineGameplay::instance;
        for (int frames = 0; frames < 10 && (game->HeldBack() > 0 || !game->_startTimer); ++frames)
            engine.Step(1.0 / 60.0);
        return Positions(crossrace::BoardModel::Of(*game));
    }
};

void CatchUpBench(benchmark::State& state, bool watcher) {
    const Log& log = TheLog();
    for (auto _ : state) {
        state.PauseTiming();
        {
            Board board(watcher);
            state.ResumeTiming();
            benchmark::DoNotOptimize(board.CatchUp(log));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["events"] = kEvents;
}

void BM_Watcher_CatchUp400(benchmark::State& state) { CatchUpBench(state, true); }
BENCHMARK(BM_Watcher_CatchUp400)->Unit(benchmark::kMillisecond);

void BM_Reference_RejoinCatchUp400(benchmark::State& state) { CatchUpBench(state, false); }
BENCHMARK(BM_Reference_RejoinCatchUp400)->Unit(benchmark::kMillisecond);

void BM_Reference_DecodeLog400(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Decode(TheLog()));
}
BENCHMARK(BM_Reference_DecodeLog400)->Unit(benchmark::kMicrosecond);

// Four players of a private room play 400 events through the relay, then
// stop; the game's room client and board watch it, again and again.
struct Relayed {
    // Twenty times real time: the players' 400 events in some fifteen seconds
    // (the relay paces them by the boards' walks); once they stop, their turns
    // run out every 0.75 s, which moves no pawn, and the match ends after some
    // seconds of that: the watches are done by then.
    // A fixed seed, so every run plays the same match: one still running at 400 events.
    relay_test::RelayHarness h{[](crossrace::relay::RelayConfig& c) {
        c.timeScale = 20;
        c.roomSeed = [](const std::string&) {
            wire::Seed seed{};
            seed.fill(1);
            return seed;
        };
    }};
    std::vector<relay_test::TestClient*> players;
    std::vector<std::unique_ptr<relay_test::MatchFollower>> views;
    engine::Engine engine;
    bool ready = false;

    Relayed() {
        for (const char* name : {"Ann", "Bob", "Cyd", "Dee"}) players.push_back(&h.Player(name));
        Table props{{"SelectedMode", std::string("Classic")}, {"betAmount", 0}};
        h.Create(*players[0], "404040", {4, props, {}, true, true, true});
        for (std::size_t i = 1; i < players.size(); ++i) h.JoinByName(*players[i], "404040");
        players[0]->Send(wire::SetRoomFlags{false, false});
        for (auto* p : players) {
            auto seats = h.Expect<wire::MatchSeats>(*p);
            if (!seats) return;
            views.push_back(std::make_unique<relay_test::MatchFollower>(*seats));
        }
        h.PumpUntil([&] {
            Follow();
            return views[0]->Heard().size() >= kEvents;
        }, 60);
        for (auto& v : views) v->playing = false;
        h.Pump(0.05);
        Follow();
        ready = views[0]->Heard().size() >= kEvents && views[0]->State().Turn() >= 0;
        h.web.Add("token-watcher", "w1000000000", "Wes");
        engine::Preferences::OpenInMemory();
        auto& room = engine::room::RoomClient::Instance();
        room.Reset();
        engine.LoadSceneNow(crossrace::scenes::kStart);
        room.AttachTo(engine);
    }
    void Follow() {
        for (std::size_t i = 0; i < views.size(); ++i) views[i]->Follow(*players[i]);
    }
    const crossrace::rules::Match& Players() const { return views[0]->State(); }
    void Service() {
        h.Pump(0);
        Follow();
        engine.Step(1.0 / 60.0);
    }
    bool Connect() {
        auto& room = engine::room::RoomClient::Instance();
        room.SetOfflineMode(false);
        // The ticket crossrace-web would give, as the relay signs players in by.
        if (!room.Connect("127.0.0.1", h.port, h.web.TicketFor("token-watcher"))) return false;
        crossrace::GameManager::Instance().SetMyPlayFabId("w1000000000");
        double end = relay_test::Now() + 5;
        while (!room.IsConnected() && relay_test::Now() < end) Service();
        return room.IsConnected();
    }
    // From the request to the board's pawns where the players' stand; false when not reached.
    bool Watch() {
        // The game's own way in: the private room page's watcher.
        auto* watcher = engine.CreateObject("Watcher")->AddComponent<crossrace::MatchWatcher>();
        watcher->onFailed = [](const std::string& why) { std::fprintf(stderr, "cannot watch: %s\n", why.c_str()); };
        watcher->WatchCode("404040");
        double end = relay_test::Now() + 5;
        while (relay_test::Now() < end) {
            Service();
            auto* game = crossrace::OfflineGameplay::instance;
            if (game && game->Watching() && game->_startTimer && game->HeldBack() == 0 &&
                Pawns(crossrace::BoardModel::Of(*game)) == Pawns(Players()))
                return true;
        }
        return false;
    }
    void Leave() {
        auto& room = engine::room::RoomClient::Instance();
        room.LeaveRoom(false);
        room.Disconnect();
        engine.LoadSceneNow(crossrace::scenes::kStart);
        for (int i = 0; i < 3; ++i) Service();
    }
};

Relayed& TheRelayed() {
    static Relayed relayed;
    return relayed;
}

void BM_Watcher_ThroughTheRelay(benchmark::State& state) {
    Relayed& r = TheRelayed();
    if (!r.ready) {
        std::string why = "the players' match stopped at " + std::to_string(r.views.empty() ? 0 : r.views[0]->Heard().size()) +
                          " events, not " + std::to_string(kEvents);
        return state.SkipWithError(why.c_str());
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!r.Connect()) return state.SkipWithError("the watcher could not sign in");
        state.ResumeTiming();
        bool present = r.Watch();
        state.PauseTiming();
        r.Leave();
        state.ResumeTiming();
        if (!present) return state.SkipWithError("the watcher's board did not reach the players'");
    }
    state.counters["events"] = static_cast<double>(r.views[0]->Heard().size());
}
BENCHMARK(BM_Watcher_ThroughTheRelay)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderr(false);
    engine::Log::CloseFile();
    crossrace::scenes::RegisterAllScenes();
    const Log& log = TheLog();
    for (bool watcher : {true, false}) {
        std::string present = Board(watcher).CatchUp(log);
        if (present != log.present) {
            std::printf("the %s board does not stand where the log ends: %s, not %s\n",
                        watcher ? "watcher's" : "player's", present.c_str(), log.present.c_str());
            return 1;
        }
    }
    if (log.events != kEvents) {
        std::printf("the match ended after %d events, before %d\n", log.events, kEvents);
        return 1;
    }
    std::printf("both boards stand where the rules core stands after the %d events (%s); goal: the watcher's under "
                "100 ms\n",
                log.events, log.present.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
