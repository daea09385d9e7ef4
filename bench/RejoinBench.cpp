// A device put back into a running match: from the moment the relay's seats
// and log arrive to the board at the present, for a match of 400 events, beside
// what the same board costs to its first frame with no log at all (what any
// join costs) in the same run. The log is what the relay would send: drawn
// with the rules core, as its referee draws, a choice sent only where there
// was one. Goal: under 200 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "rules/Match.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

using namespace crossrace;
using engine::room::EventData;
using engine::room::Table;

namespace {

constexpr int kEvents = 400;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Seat 0 is "M" (this device), then "R", "S", "T": the shared order is by user id.
std::vector<EventData> RelayLog(int events, unsigned seed) {
    rules::Match m(rules::Mode::Classic, 4);
    m.GiveFirstTurn(0);
    std::vector<EventData> log{{22, Table{{"turn", std::string("M")}}, 0}};
    std::mt19937 dice(seed);
    while (static_cast<int>(log.size()) < events && m.Turn() >= 0) {
        int seat = m.Turn();
        if (m.GetPhase() == rules::Phase::AwaitChoice) {
            auto legal = m.LegalPawns(m.Held());
            int pawn = legal.pawn[static_cast<std::size_t>(dice() % static_cast<unsigned>(legal.count))];
            log.push_back({23, Table{{"PlayerIndex", seat}, {"ClickedPawn", pawn}, {"MoveValue", m.Held()}}, 0});
            m.ApplyChoice(pawn);
        } else {
            int value = static_cast<int>(dice() % 6) + 1;
            log.push_back({24, Table{{"DiceValue", value}, {"PlayerIndex", seat}}, 0});
            m.ApplyRoll(value);
        }
    }
    return log;
}

// Seconds from the seats and the log arriving to the board that applied all
// of it; the board's move count at the end in `moves`.
double PutBack(engine::Engine& engine, const std::vector<EventData>& log, int& moves) {
    auto& room = engine::room::RoomClient::Instance();
    room.Reset();
    room.SetOfflineMode(false);
    room.EnterRoom({{"StartTime", 0.0}}, {{1, "M", "Me", true, false},
                                          {2, "R", "Rae", false, false},
                                          {3, "S", "Sol", false, false},
                                          {4, "T", "Tam", false, false}});
    room.UserId = "M";
    auto& gm = GameManager::Instance();
    gm.SetMyPlayFabId("M");
    gm.MyName = room.NickName = "Me";
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = SelectedGameMode::Classic;
    temp.numberOfPlayers = 4;
    temp.numberOfPlayersEnum = NumberOfPlayers::FourPlayers;
    temp.playersInfo = {{0, false, "Me", "M"}, {1, false, "Rae", "R"}, {2, false, "Sol", "S"}, {3, false, "Tam", "T"}};
    room.AttachTo(engine);

    double start = Now();
    room.ReceiveSeats(
        {"Classic", {{"M", "Me", false}, {"R", "Rae", false}, {"S", "Sol", false}, {"T", "Tam", false}}, 0, 15, ""});
    if (!log.empty()) room.ReceiveMatchLog(log);
    engine.LoadSceneNow(scenes::kOfflinePlay);
    int counted = 0;
    OfflineGameplay::instance->onBoardDigest += [&](int move, const std::string&) { counted = move; };
    for (int frame = 0; frame < 10 && (OfflineGameplay::instance->HeldBack() > 0 || frame < 2); ++frame)
        engine.Step(1.0 / 60.0);
    double seconds = Now() - start;
    moves = counted;
    return seconds;
}

}  // namespace

int main() {
    engine::Preferences::OpenInMemory();
    engine::Log::SetStderr(false);
    engine::Random::InitState(1234);
    engine::Engine engine;
    scenes::RegisterAllScenes();
    engine.LoadSceneNow(scenes::kStart);

    auto log = RelayLog(kEvents, 7);
    int moves = 0;
    PutBack(engine, log, moves);  // warm: the first scene load pays for what every later one shares
    std::vector<double> rejoin, fresh;
    for (int round = 0; round < 15; ++round) {
        int ignored = 0;
        fresh.push_back(PutBack(engine, {}, ignored));
        rejoin.push_back(PutBack(engine, log, moves));
    }
    std::sort(rejoin.begin(), rejoin.end());
    std::sort(fresh.begin(), fresh.end());
    double r = rejoin[rejoin.size() / 2] * 1000, f = fresh[fresh.size() / 2] * 1000;
    std::printf("rejoin: a board brought to the present by a log of %zu events (%d moves): median %.1f ms, worst %.1f ms; "
                "the same board with no log: %.1f ms; the log's own share %.1f ms; goal under 200 ms: %s\n",
                log.size(), moves, r, rejoin.back() * 1000, f, r - f, r < 200 ? "met" : "NOT met");
    return moves > 0 && r < 200 ? 0 : 1;
}
