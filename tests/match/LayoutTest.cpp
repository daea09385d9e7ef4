// The board scene on a wide screen and back.
#include <gtest/gtest.h>

#include "common/MatchFixture.h"
#include "platform/ui/Text.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct Layout : MatchFixture {
    engine::CanvasRect RectOf(const std::string& path) {
        engine::Object* o = engine.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetCanvasRect() : engine::CanvasRect{};
    }
    bool OnCanvas(const engine::CanvasRect& r) {
        engine::Vec2 c = engine.canvasSize();
        return r.left >= 0 && r.bottom >= 0 && r.left + r.width <= c.x && r.bottom + r.height <= c.y;
    }
};
}  // namespace

TEST_F(Layout, AWideScreenPutsTheBoardLeftOfThePanelsAndAPortraitOneBringsThemBack) {
    Start(SelectedGameMode::Offline, 4, true);
    engine::CanvasRect portraitBoard = RectOf("Board");

    engine.SetScreenSize({1920, 1080});
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(engine.canvasSize(), engine::Vec2(1920, 1080));
    engine::CanvasRect board = RectOf("Board");
    EXPECT_TRUE(OnCanvas(board));
    // The board fills most of the height; the panels stand beside it, on the canvas.
    EXPECT_GT(board.height, 0.9f * 1080);
    for (const char* part : {"Panel 0", "Panel 1", "Panel 2", "Panel 3", "TopBar", "Hint"}) {
        SCOPED_TRACE(part);
        engine::CanvasRect r = RectOf(part);
        EXPECT_TRUE(OnCanvas(r));
        EXPECT_GE(r.left, board.left + board.width);
    }
    // Each panel keeps its corner of the board.
    EXPECT_LT(RectOf("Panel 1").left, RectOf("Panel 2").left);
    EXPECT_GT(RectOf("Panel 1").bottom, RectOf("Panel 0").bottom);
    // A pawn still stands where its cell is, so a click on it still picks it.
    auto* pawn = Pawn(Seat(0), 0);
    Place(pawn, 3);
    engine::CanvasRect cell = pawn->path[3]->gameObject()->GetCanvasRect();
    EXPECT_NEAR(pawn->gameObject()->GetCanvasRect().Center().x, cell.Center().x, 0.5f);

    engine.SetScreenSize({540, 960});
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(engine.canvasSize(), engine::kCanvasSize);
    engine::CanvasRect back = RectOf("Board");
    EXPECT_EQ(back.left, portraitBoard.left);
    EXPECT_EQ(back.width, portraitBoard.width);
}

TEST_F(Layout, EveryOtherSceneStaysPortrait) {
    engine.SetScreenSize({1920, 1080});
    Start(SelectedGameMode::Offline, 2, true);
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(engine.canvasSize(), engine::Vec2(1920, 1080));
    engine.LoadSceneNow(scenes::kMenu);
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(engine.canvasSize(), engine::kCanvasSize);
}

TEST_F(Layout, TheTopBarNamesTheModeAsTheSetUpDid) {
    struct Case {
        SelectedGameMode mode;
        bool bots;
        const char* title;
    };
    const Case cases[] = {
        {SelectedGameMode::Offline, false, "Classic"},  // friends
        {SelectedGameMode::Classic, true, "Classic"},
        {SelectedGameMode::Raid, true, "Raid"},
        {SelectedGameMode::Terminate, true, "Quick"},  // against the computer Terminate's clock is "Quick"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        engine.LoadSceneNow(scenes::kStart);
        Start(c.mode, 2, c.bots);
        EXPECT_EQ(engine.Find("TopBar/Title")->GetComponent<engine::Text>()->text, c.title);
    }
    // Online it has the same name, as the menu and the lobby give it.
    engine.LoadSceneNow(scenes::kStart);
    engine::room::RoomClient::Instance().SetOfflineMode(false);
    engine.LoadSceneNow(scenes::kTerminateMode);
    EXPECT_EQ(engine.Find("TopBar/Title")->GetComponent<engine::Text>()->text, "Quick");
}
