// The panels of a match in a room: other players' pictures as the lobby
// fetched them, and computer players named alike on every device.
#include "common/MatchFixture.h"
#include "hud/PlayerInfoUIController.h"
#include "hud/WonPlayerCard.h"
#include "hud/WonUIController.h"
#include "platform/core/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Catalogues.h"
#include "scenes/SceneNames.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct OnlinePanels : MatchFixture {
    // This device plays "Me" beside the master's "Rae" and two computer players.
    std::map<std::string, PlayerInfoUIController*> Join(std::uint64_t seed) {
        engine::Random::InitState(seed);
        NumberOfPlayersAndIsBot rae(1, false, "Rae", "R");
        rae.playerImage = scenes::AvatarPictures().at(3);
        JoinAsSecondPlayer(SelectedGameMode::Classic,
                           {{0, false, "Me", "M"}, rae, {2, true, "_Bot2", "_Bot2"}, {3, true, "_Bot3", "_Bot3"}},
                           {{"StartTime", 0.0}});
        Wait(3.1);  // the panels name their seats
        std::map<std::string, PlayerInfoUIController*> panels;
        for (auto* seat : game->OfflinePlayerControllers) panels[seat->GetUserId()] = seat->GetPlayerUiInfo();
        return panels;
    }
};
}  // namespace

TEST_F(OnlinePanels, OthersKeepTheirPicturesAndComputerPlayersAreNamedAlikeWhateverTheDevicesChance) {
    auto first = Join(1);
    EXPECT_EQ(first["R"]->playerImage->sprite, scenes::AvatarPictures().at(3));
    EXPECT_EQ(first["M"]->playerImage->sprite, GameManager::Instance().MyProfileImage);
    std::string bot2 = first["_Bot2"]->playerName->text, bot3 = first["_Bot3"]->playerName->text;
    EXPECT_NE(bot2, bot3);
    // Another device of the room draws other numbers, and names them the same.
    auto second = Join(99);
    EXPECT_EQ(second["_Bot2"]->playerName->text, bot2);
    EXPECT_EQ(second["_Bot3"]->playerName->text, bot3);
}

TEST_F(OnlinePanels, PlayersNamesShowFromTheFirstFrame) {
    JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}},
                       {{"StartTime", 0.0}});
    Wait(0.1);
    for (auto* seat : game->OfflinePlayerControllers) {
        auto* name = seat->GetPlayerUiInfo()->playerName;
        EXPECT_TRUE(name->gameObject()->activeInHierarchy()) << seat->GetUserId();
        EXPECT_EQ(name->text, seat->GetUserId() == "M" ? "Me" : "Rae");
    }
}

// A room's computer players are named by the room, so nothing need wait for
// them: their names show on the first frames and stay what they were.
TEST_F(OnlinePanels, ComputerPlayersNamesShowFromTheFirstFrameAndStay) {
    JoinAsSecondPlayer(SelectedGameMode::Classic,
                       {{0, false, "Me", "M"}, {1, false, "Rae", "R"}, {2, true, "_Bot2", "_Bot2"}},
                       {{"StartTime", 0.0}});
    Wait(0.1);
    PlayerInfoUIController* bot = nullptr;
    for (auto* seat : game->OfflinePlayerControllers)
        if (seat->GetUserId() == "_Bot2") bot = seat->GetPlayerUiInfo();
    ASSERT_NE(bot, nullptr);
    std::string early = bot->playerName->text;
    EXPECT_TRUE(bot->playerName->gameObject()->activeInHierarchy());
    EXPECT_FALSE(early.empty());
    EXPECT_NE(early, "_Bot2");
    Wait(3.1);
    EXPECT_EQ(bot->playerName->text, early);
}

// In a room a computer player plays for the stake like the others: its panel
// and its ranking card say it is one. On this device alone nobody needs telling.
TEST_F(OnlinePanels, ComputerPlayersOfARoomAreMarkedSo) {
    auto panels = Join(1);
    for (auto& [id, panel] : panels) EXPECT_EQ(panel->computerBadge->activeSelf(), id.rfind("_Bot", 0) == 0) << id;
    game->ShowWonUI();
    for (auto* card : game->wonUI->wonPlayerCards) {
        if (!card->gameObject()->activeSelf()) continue;
        bool bot = card->playerNameText->text != "Me" && card->playerNameText->text != "Rae";
        EXPECT_EQ(card->computerBadge->activeSelf(), bot) << card->playerNameText->text;
    }

    engine.LoadSceneNow(scenes::kStart);
    Start(SelectedGameMode::Offline, 2, /*bots=*/true);
    for (auto* seat : game->OfflinePlayerControllers)
        EXPECT_FALSE(seat->GetPlayerUiInfo()->computerBadge->activeSelf());
}
