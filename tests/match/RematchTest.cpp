// Play again after an online match: the ranking asks the relay, says who is
// awaited and why there will be none, and the board starts afresh when the
// relay seats the same players in a new room.
#include "common/MatchFixture.h"
#include "hud/RematchController.h"
#include "hud/WonUIController.h"
#include "platform/room/wire/FairDice.h"
#include "platform/room/wire/Messages.h"
#include "platform/ui/Text.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;
namespace wire = engine::room::wire;

namespace {
struct Rematch : MatchFixture {
    engine::room::RoomClient& Room() { return engine::room::RoomClient::Instance(); }

    // "M" (this device, seat 0) and "R" ("Rae", seat 1), with a computer
    // seat; the match is over and its ranking shows.
    engine::room::MatchSeating Seats(std::uint8_t seedByte) {
        wire::Seed seed{};
        seed.fill(seedByte);
        return {"Classic", {{"M", "Me", false}, {"R", "Rae", false}, {"_Bot2", "_Bot2", true}}, 0, 15,
                wire::Commitment(seed)};
    }
    void EndAMatch() {
        Room().ReceiveSeats(Seats(1));
        JoinAsSecondPlayer(SelectedGameMode::Classic,
                           {{0, false, "Me", "M"}, {1, false, "Rae", "R"}, {2, true, "_Bot2", "_Bot2"}},
                           {{"StartTime", 0.0}});
        Wait(3.1);
        Room().Receive({22, Table{{"turn", std::string("M")}}, 0});
        Wait(0.1);
        Room().ReceiveMatchEnd({{1, 0, 2}, {0, 0, 0}, ""});
        RunUntil([&] { return game->gameover && !game->AwaitingRanking(); }, 5);
        Wait(0.1);
    }
    engine::Object* PlayAgain() { return engine.Find("Ranking/Content/PlayAgain"); }
    std::string Status() { return game->wonUI->rematch->Status(); }
};
}  // namespace

TEST_F(Rematch, PlayAgainAsksTheRelayAndTheSamePlayersStartAfreshInTheNewRoom) {
    EndAMatch();
    ASSERT_TRUE(PlayAgain()->activeInHierarchy()) << "online too, the ranking offers the same match again";
    PlayAgain()->GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(Room().RematchAsked());
    EXPECT_EQ(Status(), "Waiting for Rae");
    EXPECT_FALSE(PlayAgain()->GetComponent<engine::Button>()->IsInteractable()) << "asked once";
    Room().ReceiveRematchOffer({0});
    Wait(0.05);
    EXPECT_EQ(Status(), "Waiting for Rae");

    // Rae asks too: the relay moves both into a new room and seats them there.
    Room().EnterRoom({{"betAmount", 10}}, {{1, "R", "Rae", false, false}, {2, "M", "Me", true, false}});
    auto again = Seats(2);
    Room().ReceiveSeats(again);
    // A new board: the old one's address may be reused, its end not.
    RunUntil([&] { return OfflineGameplay::instance && !OfflineGameplay::instance->gameover; }, 5);
    game = OfflineGameplay::instance;
    Wait(0.1);
    EXPECT_FALSE(game->gameover);
    EXPECT_EQ(game->Commitment(), again.commitment) << "the new match's dice";
    std::vector<std::string> seated;
    for (auto* seat : game->orderedOfflinePlayerControllers) seated.push_back(seat->GetUserId());
    EXPECT_EQ(seated, (std::vector<std::string>{"M", "R", "_Bot2"}));
}

// Whoever declines or leaves, the ranking says so and Play again goes; an ask
// of the others shows first.
TEST_F(Rematch, APlayerWhoDeclinesOrLeavesEndsTheOfferOnTheRanking) {
    struct Case {
        wire::Reason why;
        std::string says;
    };
    const Case cases[] = {
        {wire::Reason::RematchDeclined, "Rae does not want to play again"},
        {wire::Reason::RematchLeft, "Rae left: no rematch"},
        {wire::Reason::Busy, "No rematch for this match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        engine.LoadSceneNow(scenes::kStart);
        EndAMatch();
        Room().ReceiveRematchOffer({1});
        Wait(0.05);
        EXPECT_EQ(Status(), "Rae wants to play again");
        Room().ReceiveRematchOff(static_cast<int>(c.why), c.why == wire::Reason::Busy ? -1 : 1);
        Wait(0.05);
        EXPECT_EQ(Status(), c.says);
        EXPECT_TRUE(engine.Find("Ranking/RematchStatus")->activeInHierarchy());
        EXPECT_FALSE(PlayAgain()->activeInHierarchy());
        EXPECT_FALSE(game->CanPlayAgain());
        game->OnClick_PlayAgain();  // Enter on the ranking
        EXPECT_FALSE(Room().RematchAsked());
    }
}
