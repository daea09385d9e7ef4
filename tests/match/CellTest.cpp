#include <cmath>
#include <map>

#include "common/MatchFixture.h"

using namespace crossrace;
using engine::Vec2;
using testing_support::MatchFixture;

namespace {
// Pawns of three seats around one cell of the board.
struct Cells : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 4);
        a = Seat(0);
        b = Seat(1);
        c = Seat(2);
    }
    // The cell `index` steps along a's path, and the pawn `i` of `seat` put there.
    CellManager* CellOfA(int index) { return Pawn(a, 0)->path.at(index); }
    PawnController* Put(OfflinePlayerController* seat, int i, int indexOnA) {
        PawnController* p = Pawn(seat, i);
        Place(p, SameCell(seat, a, indexOnA));
        return p;
    }
    static float AngleOf(PawnController* p, CellManager* cell) {
        Vec2 d = p->rect().anchoredPosition - cell->GetAnchoredPosition();
        float deg = std::atan2(d.y, d.x) * 57.29578f;
        return deg <= 0.5f ? deg + 360 : deg;
    }
    OfflinePlayerController *a = nullptr, *b = nullptr, *c = nullptr;
};
}  // namespace

TEST_F(Cells, ALoneOpponentOnAPlainCellIsSentBack) {
    CellManager* cell = CellOfA(5);
    ASSERT_FALSE(cell->isProtectedPlace);
    PawnController* victim = Put(b, 0, 5);
    PawnController* mover = Pawn(a, 0);
    int kills = 0;
    mover->kickedByThisPawn += [&] { ++kills; };
    EXPECT_EQ(cell->GetCellPoint(mover), 40);
    Place(mover, 5);
    cell->RemovePawnFromTheCell(mover);  // arrive through the rule instead
    mover->SetCurrentPlace(cell);
    cell->AddPawnToTheCell(mover);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(log.Count("Kicking Out the Pawn"), 1);
    EXPECT_EQ(cell->_pawnInTheCell, std::vector<PawnController*>{mover});
    EXPECT_EQ(mover->rect().anchoredPosition, cell->GetAnchoredPosition());
    EXPECT_EQ(mover->rect().localScale, game->whenInsideTheBoard);
    Wait(0.1);
    EXPECT_TRUE(victim->IsAtBase());
}

TEST_F(Cells, NobodyIsSentBackFromAProtectedCellOrAPairOrOnesOwnSeat) {
    struct Case {
        const char* what;
        int index;                                   // on a's path
        std::vector<int> there;                      // seats of the pawns standing there first
        int pointBefore;
    };
    // Index 8 is the star cell after a's start; 5 is a plain cell.
    const Case cases[] = {
        {"protected cell, lone opponent", 8, {1}, 20},
        {"two opponents of one seat", 5, {1, 1}, 10},
        {"two opponents of two seats", 5, {1, 2}, 10},
        {"a pawn of its own seat", 5, {0}, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine.LoadSceneNow(scenes::kStart);
        Start(SelectedGameMode::Offline, 4);
        a = Seat(0), b = Seat(1), c = Seat(2);
        CellManager* cell = CellOfA(k.index);
        std::map<OfflinePlayerController*, int> next{{a, 1}};  // a's pawn 0 is the one that arrives
        std::vector<PawnController*> standing;
        // Seats by number: each case loads the scene again, so earlier seats are gone.
        for (int s : k.there) {
            OfflinePlayerController* seat = Seat(s);
            standing.push_back(Put(seat, next[seat]++, k.index));
        }
        PawnController* mover = Pawn(a, 0);
        EXPECT_EQ(cell->GetCellPoint(mover), k.pointBefore);
        mover->SetCurrentPlace(cell);
        cell->AddPawnToTheCell(mover);
        EXPECT_EQ(log.Count("Kicking Out the Pawn"), 0);
        EXPECT_EQ(cell->_pawnInTheCell.size(), standing.size() + 1);
        // n pawns stand on a circle at steps of 360/n, the first at one step.
        auto n = static_cast<float>(cell->_pawnInTheCell.size());
        for (std::size_t i = 0; i < cell->_pawnInTheCell.size(); ++i)
            EXPECT_NEAR(AngleOf(cell->_pawnInTheCell[i], cell), (360.0f / n) * float(i + 1), 0.1f);
        float scale = 1 - 0.5f * n / 12;
        EXPECT_NEAR(mover->rect().localScale.x, scale, 1e-4);
    }
}

TEST_F(Cells, LayoutFollowsTheNumberOfPawns) {
    CellManager* cell = CellOfA(5);
    std::vector<PawnController*> on;
    for (auto* seat : {a, b, c})
        for (int i = 0; i < 4 && on.size() < 7; ++i) on.push_back(Put(seat, i, 5));
    ASSERT_EQ(cell->_pawnInTheCell.size(), 7u);
    // Whole degrees: 360 / 7 = 51, so the last of seven stands at 357.
    EXPECT_NEAR(AngleOf(cell->_pawnInTheCell.back(), cell), 357, 0.1f);
    EXPECT_NEAR(Vec2(cell->_pawnInTheCell[0]->rect().anchoredPosition - cell->GetAnchoredPosition()).SqrMagnitude(),
                game->cellPawnOffset * game->cellPawnOffset, 0.01f);
    // Down to one: it goes back to the centre at the size of a pawn alone.
    for (std::size_t i = 1; i < on.size(); ++i) cell->RemovePawnFromTheCell(on[i]);
    EXPECT_EQ(on[0]->rect().anchoredPosition, cell->GetAnchoredPosition());
    EXPECT_EQ(on[0]->rect().localScale, game->whenInsideTheBoard);
    cell->RemovePawnFromTheCell(on[1]);  // not there: nothing changes
    EXPECT_EQ(cell->_pawnInTheCell.size(), 1u);
}

TEST_F(Cells, TheHomeCellIsWorthThirtyUntilThePawnIsHome) {
    PawnController* pawn = Pawn(a, 0);
    CellManager* home = pawn->path.back();
    EXPECT_EQ(home->GetCellPoint(pawn), 30);
    Place(pawn, 56);
    pawn->CheckPawnReachedHome();
    EXPECT_EQ(home->GetCellPoint(Pawn(a, 1)), 30);  // its own arrival is still to come
    EXPECT_EQ(home->GetCellPoint(pawn), 10);
}
