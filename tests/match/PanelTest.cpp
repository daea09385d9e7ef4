/*
 * Checks what a seat's panel shows during a match, and then the label of the match clock. The
 * panel tests share a two-seat match against the computer, with the seat on turn in `me` and its
 * panel in `panel`; several call the panel's methods directly, so they see its own behaviour
 * without playing a turn. The clock tests set up their own matches and compare the label with
 * MatchClockLabel::Format, whose output the last test pins down. Names and pictures of computer
 * players appear only after three seconds, so tests that start their own match must wait for them.
 */
#include <cmath>
#include <limits>
#include <set>

#include "common/MatchFixture.h"
#include "hud/MatchClockLabel.h"
#include "hud/MyTurnArrowIndicator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/botdetails.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct Panels : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2, /*bots=*/true);
        me = Current();
        panel = Panel(me);
    }
    // A copy of the faces in the order collected, so a test can compare the whole row at once.
    std::vector<engine::SpriteRef> Row() const {
        std::vector<engine::SpriteRef> row;
        for (auto* img : panel->availableMoves) row.push_back(img->sprite);
        return row;
    }
    OfflinePlayerController* me = nullptr;
    PlayerInfoUIController* panel = nullptr;
};
}  // namespace

TEST_F(Panels, CollectedFacesFollowTheRollsAndTheMoves) {
    // Faces are indexed from zero: a rolled 6 is face[5] and a 3 is face[2].
    const auto& face = me->diceSprites;
    panel->OnValueReceived(6);
    panel->OnValueReceived(6);
    panel->OnValueReceived(3);
    EXPECT_EQ(Row(), (std::vector<engine::SpriteRef>{face[5], face[5], face[2]}));
    auto* die = panel->GetDice()->gameObject()->GetComponent<engine::Image>();
    EXPECT_EQ(die->sprite, face[2]);
    // Only one of the two sixes goes, because each move uses up a single roll.
    panel->RemoveDiceImageBasedOnPressedValue(6);
    EXPECT_EQ(Row(), (std::vector<engine::SpriteRef>{face[5], face[2]}));
    panel->RemoveDiceImageBasedOnPressedValue(1);  // no such face: nothing changes
    EXPECT_EQ(Row().size(), 2u);

    // Ending the turn has to clear all of it: the collected list, the die's face, the dice area
    // and the arrow.
    panel->SetPlayerDice(false);
    EXPECT_TRUE(panel->availableMoves.empty());
    EXPECT_EQ(die->sprite, me->starDice);
    EXPECT_FALSE(panel->diceUI->activeSelf());
    EXPECT_FALSE(panel->myTurnArrowIndicator->gameObject()->activeSelf());
    engine.Step(0.01);
    auto* row = panel->diceMovesParentTransform;
    // Counts the visible children only. Used images stay in the row hidden, so ChildCount alone
    // would not tell what the player sees.
    auto shown = [&] {
        int n = 0;
        for (int i = 0; i < row->ChildCount(); ++i) n += row->GetChild(i)->activeSelf();
        return n;
    };
    EXPECT_EQ(shown(), 0) << "no image is left on the panel";

    // The next turn's rolls show the hidden images again, in the order rolled.
    int images = row->ChildCount();
    panel->SetPlayerDice(true);
    panel->OnValueReceived(2);
    panel->OnValueReceived(5);
    EXPECT_EQ(Row(), (std::vector<engine::SpriteRef>{face[1], face[4]}));
    EXPECT_EQ(shown(), 2);
    // The same number of children as before: the two rolls reused hidden images and created none.
    EXPECT_EQ(row->ChildCount(), images);
    // k advances only on visible children, so hidden ones in between do not matter while the
    // visible order must match availableMoves.
    for (int i = 0, k = 0; i < row->ChildCount(); ++i) {
        if (row->GetChild(i)->activeSelf()) {
            EXPECT_EQ(row->GetChild(i)->GetComponent<engine::Image>(), panel->availableMoves[k++]);
        }
    }
}

TEST_F(Panels, TheRollAnimatesUntilTheValueIsKnown) {
    auto* animator = panel->GetDice()->gameObject()->GetComponent<engine::Animator>();
    panel->EnableAnimation();
    EXPECT_TRUE(animator->enabled());
    Wait(0.2);
    // Catches the die in the middle of its turn, so that the 0 expected later is a real change.
    EXPECT_NE(panel->GetDice()->gameObject()->rect().rotation, 0);
    panel->OnValueReceived(4);
    EXPECT_FALSE(animator->enabled());
    // Receiving the value ends the roll completely: animator off, flag cleared and angle reset.
    // Without the reset the die would keep the angle it had when the animator stopped.
    EXPECT_FALSE(animator->GetBool(PlayerInfoUIController::Rotate));
    EXPECT_EQ(panel->GetDice()->gameObject()->rect().rotation, 0) << "a die at rest stands straight";
}

TEST_F(Panels, TheScoreNeverDropsBelowZero) {
    panel->PlayerScore = 3;
    // 3 - 10 would be -7; the score stops at 0, and the next 7 points count from there with no
    // debt carried over.
    panel->UpdatePlayerScore(-10);
    EXPECT_EQ(panel->PlayerScore, 0);
    panel->UpdatePlayerScore(7);
    panel->MutiplyPlayerScore();
    EXPECT_EQ(panel->PlayerScore, 63);
    EXPECT_EQ(panel->scoreInfo->text, "63");
}

TEST_F(Panels, ChatSendsOnlyText) {
    // Empties the record of sent events, so the start of the match does not count as chat.
    Sent();
    panel->OnEndEditInput("");
    EXPECT_TRUE(Sent().empty());
    panel->OnEndEditInput("good game");
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 20);
    EXPECT_EQ(engine::room::GetText(*sent[0].content, "MESSAGE"), "good game");
    // PLAYERID carries the seat's name, myPlayer, and not its user id.
    EXPECT_EQ(engine::room::GetText(*sent[0].content, "PLAYERID"), me->myPlayer);
}

TEST_F(Panels, AComputerSeatTakesANameAndPictureFromTheCatalogue) {
    auto* bot = Seat(1);
    auto* botPanel = Panel(bot);
    // The panels started with the scene; their names show three seconds on.
    auto* bots = engine.FindObjectOfType<botdetails>();
    ASSERT_NE(bots, nullptr);
    EXPECT_NE(std::find(bots->name.begin(), bots->name.end(), bot->myPlayer), bots->name.end());
    // The chosen name is stored in the seat itself, so the panel and other users of myPlayer agree
    // on it.
    EXPECT_EQ(botPanel->playerName->text, bot->myPlayer);
    EXPECT_TRUE(botPanel->playerName->gameObject()->activeSelf());
    EXPECT_NE(std::find(bots->profilepic.begin(), bots->profilepic.end(), botPanel->playerImage->sprite),
              bots->profilepic.end());
    // This device's own seat keeps the profile picture and takes nothing from the catalogue.
    EXPECT_EQ(panel->playerImage->sprite, GameManager::Instance().MyProfileImage);
}

TEST_F(Panels, StatisticsShowTheLocalCountsOrInventedOnesForTheComputer) {
    // The counts are saved before a new match is started, so its panels find them in place from
    // the beginning.
    engine::Preferences::SetInt("win", 2);
    engine::Preferences::SetInt("loss", 5);
    engine.LoadSceneNow(scenes::kStart);
    Start(SelectedGameMode::Offline, 2, true);
    auto values = [](PlayerInfoUIController* p) {
        std::vector<std::string> v;
        // Children 0, 3 and 6 hold played, won and lost. Played is the sum of the other two: 2 + 5
        // = 7.
        for (int i : {0, 3, 6}) v.push_back(p->player_information->GetChild(0)->GetChild(i)->GetComponent<engine::Text>()->text);
        return v;
    };
    // Fetched anew, because the fixture's `panel` belongs to the match that was just replaced.
    auto* mine = Panel(Current());
    mine->ShowPlayerInfo();
    EXPECT_TRUE(mine->player_information->activeSelf());
    EXPECT_EQ(values(mine), (std::vector<std::string>{"7", "2", "5"}));
    auto* botPanel = Panel(Seat(1));
    // The computer's numbers are invented, so several openings are sampled against the range 2 to
    // 199. A text that is no number makes stoi throw, which fails the test too.
    for (int k = 0; k < 5; ++k) {
        botPanel->ShowPlayerInfo();
        for (auto& v : values(botPanel)) {
            int n = std::stoi(v);
            EXPECT_GE(n, 2);
            EXPECT_LE(n, 199);
        }
    }
}

TEST_F(Panels, TheTurnArrowBobsForEver) {
    auto* arrow = panel->myTurnArrowIndicator;
    ASSERT_TRUE(arrow->gameObject()->activeSelf()) << "it is this seat's turn";
    float y0 = arrow->gameObject()->LocalPosition().y;
    // The arrow needs 0.85 seconds for each way: 50 units up, then back. The tolerance of 1.5
    // covers the frame on which the wait happens to end.
    Wait(0.85);
    EXPECT_NEAR(arrow->gameObject()->LocalPosition().y, y0 + 50, 1.5f);
    Wait(0.85);
    EXPECT_NEAR(arrow->gameObject()->LocalPosition().y, y0, 1.5f);
}

namespace {
// Starts no match in its setup, since each case below needs its own mode or start time.
struct MatchClock : MatchFixture {};
}  // namespace

TEST_F(MatchClock, CountsDownOnlyWhereItEndsTheMatch) {
    struct Case {
        SelectedGameMode mode;
        bool countsDown;
    };
    for (auto c : {Case{SelectedGameMode::Terminate, true}, Case{SelectedGameMode::Classic, false},
                   Case{SelectedGameMode::Offline, false}}) {
        SCOPED_TRACE(ToString(c.mode));
        Start(c.mode, 4, /*bots=*/true);
        auto* clock = engine.FindObjectOfType<MatchClockLabel>();
        ASSERT_NE(clock, nullptr);
        // Some time may have passed before Start returns, so the expected value begins from what
        // was already played.
        double playedAtStart = engine::room::RoomClient::Instance().Time() - game->_startTime;
        // The half second keeps the reading away from the moment the label changes. With 0.2
        // seconds played before, 65.7 is shown as 65, or 1:05.
        Wait(65.5);
        int expected =
            c.countsDown ? static_cast<int>(game->timer) - 65 : static_cast<int>(std::floor(playedAtStart + 65.5));
        EXPECT_EQ(clock->label->text, MatchClockLabel::Format(expected));
    }
}

TEST_F(MatchClock, AStartTimeFarFromTheSharedClockStopsTheClockAtItsEnds) {
    struct Case {
        const char* what;
        double startTime;
        int shown;
    };
    // Time played is the shared clock minus the start time, so -1e300 gives about 1e300.
    // Converting that to int is undefined, so it has to stop at the largest int. A NaN compares
    // false with every limit and needs its own outcome, 0.
    const Case cases[] = {
        {"far in the past", -1e300, std::numeric_limits<int>::max()},
        {"minus infinity", -std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}},
                           {{"StartTime", c.startTime}});
        Wait(3.1);
        // The clock must be running; otherwise the label would only show its text from before the
        // start.
        ASSERT_TRUE(game->_startTimer);
        auto* clock = engine.FindObjectOfType<MatchClockLabel>();
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->label->text, MatchClockLabel::Format(c.shown));
    }
}

TEST_F(MatchFixture, ComputerPlayersOfAMatchNeverShareAPicture) {
    // With a single seed the pictures could differ by luck, so twelve different draws are tried.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        engine.LoadSceneNow(scenes::kStart);
        engine::Random::InitState(seed);
        Start(SelectedGameMode::Offline, 4, /*bots=*/true);
        Wait(3.2);  // the panels take the catalogue's names and pictures after 3 s
        std::set<const void*> pictures;
        // The set keeps equal pictures once. Four seats with one human leave three computer
        // players, so three entries mean that no two share one.
        for (auto* seat : game->OfflinePlayerControllers)
            if (seat->isBot) pictures.insert(seat->GetPlayerUiInfo()->playerImage->sprite.get());
        EXPECT_EQ(pictures.size(), 3u);
    }
}

TEST(MatchClockLabel, ShowsMinutesAndTwoDigitSeconds) {
    // Minutes are not turned into hours: 7199 is 119:59. Negative time shows as zero, and the
    // largest int is 35791394 x 60 + 7.
    const std::pair<int, const char*> cases[] = {{0, "0:00"},    {9, "0:09"},     {59, "0:59"},      {60, "1:00"},
                                                 {605, "10:05"}, {7199, "119:59"}, {-3, "0:00"}, {2147483647, "35791394:07"}};
    for (auto& [seconds, text] : cases) EXPECT_EQ(MatchClockLabel::Format(seconds), text) << seconds;
}
