/*
 * Plays whole local matches while they are recorded to a file, then replays the parsed record and
 * compares the boards and the ranking. The live run and the replay each get their own engine and a
 * reset room client, and both fill the same result struct, so they can be compared field by field.
 * Recording has to come before reading, because both use the one file of the fixture. Further
 * tests alter a good record, parse faulty text, and check how many files a folder keeps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Autopilot.h"
#include "app/MatchSetup.h"
#include "app/ReplaySetup.h"
#include "board/PawnController.h"
#include "common/TempDir.h"
#include "hud/PlayerInfoUIController.h"
#include "match/BoardDigest.h"
#include "match/MatchRecorder.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "turn/OfflinePlayerController.h"

using namespace crossrace;

namespace {

struct Played {
    std::vector<std::string> digests;  // after every completed move
    std::vector<std::pair<std::string, int>> ranking;
    MatchReplay::State state = MatchReplay::State::Playing;
    std::string message;
};

// Adds a board hash whenever a pawn of any seat completes a move. The callbacks keep a reference
// to out, so it must stay alive while the engine is stepped, and moves made before this call are
// missed.
void Watch(OfflineGameplay* game, Played& out) {
    for (auto* seat : game->orderedOfflinePlayerControllers)
        for (PawnController* pawn : seat->pawns)
            pawn->onPawnMoveCompleted += [game, &out] { out.digests.push_back(BoardDigest::Hash(*game)); };
}

// Steps until the match is over, the replay leaves Playing, or engine time reaches six hours. That
// last limit keeps a match that never ends from hanging the test.
void Finish(engine::Engine& engine, OfflineGameplay* game, Played& out, MatchReplay* replay = nullptr) {
    while (!game->gameover && engine.time() < 6 * 3600 &&
           (!replay || replay->state() == MatchReplay::State::Playing))
        engine.StepFastForward();
    if (replay) {
        // The loop can end on gameover while the replay still says Playing, so it gets one more
        // chance to settle its state before that is copied.
        replay->Advance();
        out.state = replay->state();
        out.message = replay->message();
    }
    // Seats that were put out of the match are left out of the ranking.
    for (auto* seat : game->_playersWonList)
        if (!seat->stopTheGamePlay) out.ranking.emplace_back(seat->GetUserId(), seat->GetPlayerUiInfo()->PlayerScore);
}

struct ReplayCase : ::testing::Test {
    testing_support::TempDir dir;
    std::string file = dir.File("match.jsonl");

    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Preferences::OpenInMemory();
        scenes::RegisterAllScenes();
    }
    // The folder test leaves its recorder open, and a failed ASSERT can end a test early; closing
    // here comes before dir is destroyed.
    void TearDown() override { MatchRecorder::Close(); }

    Played Record(app::MatchSetup setup, std::uint64_t seed, bool autopilot) {
        // The recorder is opened and the seed set before the match exists, so its start is
        // recorded and its random draws follow from the seed.
        MatchRecorder::OpenFile(file);
        engine::Random::InitState(seed);
        engine::Engine engine;
        engine::room::RoomClient::Instance().Reset();
        engine.LoadSceneNow(scenes::kStart);
        app::StartLocalMatch(engine, setup);
        if (autopilot) engine.CreateObject("Autopilot")->AddComponent<app::Autopilot>();
        // This step comes before the first use of OfflineGameplay::instance, because Watch needs
        // the seats and pawns of the new match.
        engine.StepFastForward();
        Played out;
        Watch(OfflineGameplay::instance, out);
        Finish(engine, OfflineGameplay::instance, out);
        MatchRecorder::Close();
        return out;
    }
    // A record that does not parse is reported as a failure but does not stop the test; the caller
    // then gets an empty record.
    MatchRecord Read() {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto record = MatchRecord::Parse(text.str(), error);
        EXPECT_TRUE(record) << error;
        return record ? *record : MatchRecord{};
    }
    // Unlike Record this sets no seed: what the run needs to repeat the match has to come from the
    // record.
    Played Replay(const MatchRecord& record) {
        engine::Engine engine;
        engine::room::RoomClient::Instance().Reset();
        engine.LoadSceneNow(scenes::kStart);
        MatchReplay* replay = app::StartReplay(engine, record);
        engine.StepFastForward();
        Played out;
        Watch(OfflineGameplay::instance, out);
        Finish(engine, OfflineGameplay::instance, out, replay);
        return out;
    }
};

}  // namespace

TEST_F(ReplayCase, EveryModeAndSeatCountPlaysBackToTheSameBoardsAndRanking) {
    struct Case {
        SelectedGameMode mode;
        int seats;
        bool bots;
        bool autopilot;  // the local seats played; otherwise their turns run out
        BotStrength strength;
    };
    std::vector<Case> cases;
    const BotStrength strengths[] = {BotStrength::Normal, BotStrength::Hard, BotStrength::Easy};
    // n runs on across the modes. With three seat counts per mode, n % 3 equals seats - 2, so two
    // seats get Normal, three Hard and four Easy. The autopilot is off for odd n above two seats,
    // which gives each mode but Offline one match where local turns run out: Classic with three
    // seats (n = 1), Terminate with four (n = 5).
    int n = 0;
    for (SelectedGameMode mode : {SelectedGameMode::Classic, SelectedGameMode::Terminate, SelectedGameMode::Raid,
                                  SelectedGameMode::TeamBattle, SelectedGameMode::Offline})
        for (int seats = 2; seats <= 4; ++seats, ++n)
            cases.push_back({mode, seats, mode != SelectedGameMode::Offline,
                             seats == 2 || n % 2 == 0 || mode == SelectedGameMode::Offline,
                             strengths[n % 3]});
    cases.push_back({SelectedGameMode::Offline, 4, true, true, BotStrength::Normal});
    std::uint64_t seed = 11;
    for (const Case& c : cases) {
        app::MatchSetup setup;
        setup.mode = c.mode;
        setup.seats = c.seats;
        setup.bots = c.bots;
        setup.strength = c.strength;
        const std::string what = std::string(ToString(c.mode)) + " " + std::to_string(c.seats);
        Played live = Record(setup, seed++, c.autopilot);
        // Two empty rankings would compare equal and prove nothing; the check for more than ten
        // digests below guards the boards in the same way.
        ASSERT_FALSE(live.ranking.empty()) << what;
        Played again = Replay(Read());
        EXPECT_EQ(again.state, MatchReplay::State::Done) << what << ": " << again.message;
        EXPECT_EQ(again.ranking, live.ranking) << what;
        EXPECT_EQ(again.digests, live.digests) << what;
        EXPECT_GT(live.digests.size(), 10u) << what;
    }
}

TEST_F(ReplayCase, ALineThatDoesNotFitTheRulesStopsTheReplayThere) {
    app::MatchSetup setup;
    setup.mode = SelectedGameMode::Offline;
    setup.seats = 2;
    setup.bots = false;
    Record(setup, 5, true);
    const MatchRecord original = Read();
    // Searches the unchanged original, whose indices also fit the copy in r. If nothing matches,
    // the test is marked failed and index 0 is returned.
    auto first = [&](MatchRecord::Action::Kind kind, auto&& also) -> std::size_t {
        for (std::size_t i = 0; i < original.actions.size(); ++i)
            if (original.actions[i].kind == kind && also(original.actions[i])) return i;
        ADD_FAILURE() << "no such line";
        return 0;
    };
    struct Case {
        const char* what;
        std::function<void(MatchRecord&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"a roll out of turn",
         [&](MatchRecord& r) {
             auto& a = r.actions[first(MatchRecord::Action::Kind::Dice, [](auto&) { return true; })];
             a.seat = 1 - a.seat;
         },
         "the turn is "},
        {"a pawn that cannot move that value",
         [&](MatchRecord& r) {
             // A pawn still in its base offered a value other than six.
             auto& a = r.actions[first(MatchRecord::Action::Kind::Pawn, [](auto& x) { return x.value != 6; })];
             // Takes the pawn after the one in the first pawn line, wrapping from 3 to 0. This
             // counts on that neighbour still being in its base at line a, which depends on the
             // match that seed 5 gives.
             auto& previous = r.actions[first(MatchRecord::Action::Kind::Pawn, [](auto&) { return true; })];
             a.pawn = (previous.pawn + 1) % 4;
         },
         "cannot move"},
        {"a roll while a pawn is to be chosen",
         [&](MatchRecord& r) {
             // A pawn line answers a roll that is waiting for a choice, so turning it into a roll
             // puts a second value on top of the first.
             std::size_t i = first(MatchRecord::Action::Kind::Pawn, [](auto&) { return true; });
             r.actions[i].kind = MatchRecord::Action::Kind::Dice;
             r.actions[i].value = 3;
         },
         "has a value to move"},
    };
    for (const Case& c : cases) {
        MatchRecord changed = original;
        c.change(changed);
        Played again = Replay(changed);
        EXPECT_EQ(again.state, MatchReplay::State::DoesNotFit) << c.what;
        EXPECT_NE(again.message.find("does not fit the match: "), std::string::npos) << c.what << ": " << again.message;
        EXPECT_NE(again.message.find(c.expected), std::string::npos) << c.what << ": " << again.message;
    }
}

TEST_F(ReplayCase, ARecordThatCannotBeReadSaysWhichLine) {
    const std::string header =
        R"({"record":"crossrace match record","format":1,"mode":"Classic","seats":2,"seed":1,"me":"a",)"
        R"("players":[{"userId":"a"},{"userId":"b","bot":true}]})";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "line 1: the record is empty"},
        {"{\"hello\":1}", "line 1: not a crossrace match record"},
        {header + "\n{\"t\":1,\"seat\":2,\"dice\":3}", "line 2: no seat, or a seat the match does not have"},
        {header + "\n{\"t\":1,\"seat\":0,\"dice\":7}", "line 2: a dice value outside 1-6"},
        {header + "\n{\"t\":2,\"seat\":0,\"dice\":3}\n{\"t\":1,\"seat\":1,\"dice\":3}",
         "line 3: no time, or a time before the line above"},
        {header + "\nnot json", "line 2: not a JSON object"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(MatchRecord::Parse(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ReplayCase, TheFolderKeepsTheLastFiftyMatches) {
    namespace fs = std::filesystem;
    const std::string folder = dir.File("matches");
    fs::create_directories(folder);
    // Fills the folder exactly to the limit, so the next match must push out one file. The names
    // expected below assume kKept is 50 and have to change with it.
    for (int i = 1; i <= MatchRecorder::kKept; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "match-%06d.jsonl", i);
        std::ofstream(fs::path(folder) / name) << "old\n";
    }
    MatchRecorder::OpenFolder(folder);
    app::MatchSetup setup;
    setup.seats = 2;
    engine::Engine engine;
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(scenes::kStart);
    app::StartLocalMatch(engine, setup);
    engine.StepFastForward();
    EXPECT_EQ(fs::path(MatchRecorder::LastFile()).filename(), "match-000051.jsonl");
    EXPECT_FALSE(fs::exists(fs::path(folder) / "match-000001.jsonl"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "match-000002.jsonl"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), MatchRecorder::kKept);
}
