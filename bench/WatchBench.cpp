// A watcher's catch-up on a four-seat match of 400 events: the relay's
// MatchLog frames read, the board scene loaded and brought to the present
// (goal: under 100 ms). Beside it, in the same run, a player's own catch-up
// after a rejoin on the same frames (the board with a seat of its own), and
// the bare decode of the frames. Before timing, both boards must stand where
// the rules core stands after the log.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

std::string Positions(const crossrace::rules::Match& m) {
    std::string out;
    for (int s = 0; s < m.SeatCount(); ++s)
        for (int step : m.GetSeat(s).step) out += std::to_string(step) + ",";
    return out + "turn " + std::to_string(m.Turn());
}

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
