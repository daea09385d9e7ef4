/*
 * Checks the game's SVG pictures and the functions that hand them out as sprites. One group of
 * tests rasterises the files into RGBA pixels and looks at size, coverage, the colours at known
 * places on the board and the shape of the stretchable borders. The other compares each accessor's
 * sprite with the one loaded from the expected path, and checks what comes back for arguments
 * outside the set. The list of icon names is shared by both groups, so a name added there is
 * checked as a file and as an accessor argument.
 */
#include "scenes/Art.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Resources.h"

namespace {

using crossrace::scenes::art::SeatColour;
using engine::Resources;

const std::vector<std::string> kIcons = {"music", "sound",   "stats",  "back", "home",  "menu", "info", "help", "quit",
                                         "cpu",   "friends", "online", "lock", "reset", "chat"};

// An SVG rasterised as SDL_image does it for the game, as RGBA bytes.
struct Picture {
    // The surface is owned here and freed with SDL_FreeSurface. It stays null when the file does
    // not load, so a test has to check it before asking for a size or a pixel.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, SDL_FreeSurface};

    explicit Picture(const std::string& asset) {
        SDL_Surface* loaded = IMG_Load(Resources::Path(asset + ".svg").c_str());
        if (!loaded) return;
        // RGBA32 puts the bytes in the order red, green, blue, alpha on any machine, which the
        // pixel access below relies on. The loaded surface is only a source for the copy and is
        // freed straight after.
        surface.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(loaded);
    }
    int w() const { return surface->w; }
    int h() const { return surface->h; }
    const Uint8* At(int x, int y) const {
        // Rows are pitch bytes apart, which can be more than 4 * width. There is no bounds check:
        // x and y must lie inside the picture.
        return static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
    }
    int Alpha(int x, int y) const { return At(x, y)[3]; }
};

struct Expected {
    std::string asset;
    int w, h;
};

// The fixed names come first, then the numbered and named families: 13 + 4 pawns + 6 die faces +
// 15 icons + 8 avatars = 46 pictures.
std::vector<Expected> AllPictures() {
    std::vector<Expected> all = {
        {"board/board", 1080, 1080},  {"dice/idle", 256, 256}, {"ui/arrow", 128, 128},
        {"ui/timer_ring", 256, 256},  {"ui/star", 128, 128},   {"ui/crown", 128, 128},
        {"ui/skip_marker", 64, 64},   {"ui/loader", 128, 128}, {"ui/logo", 900, 300},
        {"ui/button", 256, 128},      {"ui/panel", 256, 256},  {"ui/check", 128, 128},
        {"avatars/default", 256, 256}};
    for (int i = 0; i < 4; ++i) all.push_back({"pawns/pawn_" + std::to_string(i), 128, 160});
    for (int v = 1; v <= 6; ++v) all.push_back({"dice/face_" + std::to_string(v), 256, 256});
    for (const auto& icon : kIcons) all.push_back({"ui/icon_" + icon, 128, 128});
    for (const char* a : {"fox", "owl", "cat", "bear", "panda", "frog", "penguin", "robot"})
        all.push_back({std::string("avatars/") + a, 256, 256});
    return all;
}

TEST(Assets, EveryPictureLoadsAtItsSizeAndShowsSomething) {
    for (const Expected& e : AllPictures()) {
        SCOPED_TRACE(e.asset);
        // Checked before loading, so that a missing file is told apart from one that SDL_image
        // cannot read.
        ASSERT_TRUE(std::filesystem::is_regular_file(Resources::Path(e.asset + ".svg")));
        Picture p(e.asset);
        ASSERT_TRUE(p.surface) << IMG_GetError();
        EXPECT_EQ(p.w(), e.w);
        EXPECT_EQ(p.h(), e.h);
        int opaque = 0;
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x) opaque += p.Alpha(x, y) > 128;
        // More than a fiftieth of the pixels must be over half opaque. For a 128 by 128 icon that
        // is 16384 / 50 = 327, so at least 328 pixels.
        EXPECT_GT(opaque, p.w() * p.h() / 50);
    }
}

// The scenes put pawns on cells by the grid alone, so the board must have each
// seat's places where the grid says, in that seat's colour.
TEST(Assets, BoardShowsEachSeatWhereTheGridSays) {
    Picture board("board/board");
    ASSERT_TRUE(board.surface);
    const engine::Color track = engine::Color::Hex(0xfbf8f1);
    // Which of the four seat colours, or the track (4), is nearest.
    auto nearest = [&](int x, int y) {
        const Uint8* px = board.At(x, y);
        int best = -1;
        float bestDistance = 1e9f;
        for (int i = 0; i <= 4; ++i) {
            engine::Color c = i < 4 ? SeatColour(i) : track;
            float d = std::pow(px[0] / 255.f - c.r, 2.f) + std::pow(px[1] / 255.f - c.g, 2.f) +
                      std::pow(px[2] / 255.f - c.b, 2.f);
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return best;
    };
    // One point to probe: a cell of the grid, an offset in pixels from its corner, and the index
    // that nearest must return there. The offset may be negative or larger than a cell, and then
    // the point lies in a neighbouring cell.
    struct Place {
        const char* what;
        int row, col;
        int dx, dy;  // from the cell's top-left corner
        int seat;
    };
    // The first four are arguments for SeatColour; plain is the index nearest gives to the track
    // colour. The two lists must stay in step.
    const int red = 0, green = 1, yellow = 2, blue = 3, plain = 4;
    std::vector<Place> places = {
        {"start", 6, 1, 12, 12, green},         {"start", 1, 8, 12, 12, yellow},
        {"start", 8, 13, 12, 12, blue},         {"start", 13, 6, 12, 12, red},
        {"base", 0, 0, 40, 40, green},          {"base", 0, 14, 32, 40, yellow},
        {"base", 14, 14, 32, 32, blue},         {"base", 14, 0, 40, 32, red},
        {"spot ring", 2, 2, 40, 0, green},      {"spot ring", 4, 13, 0, 40, yellow},
        {"spot ring", 11, 11, 0, -40, blue},    {"spot ring", 11, 4, -40, 0, red},
        {"home triangle", 7, 6, 12, 36, green}, {"home triangle", 6, 7, 36, 12, yellow},
        {"home triangle", 7, 8, 60, 36, blue},  {"home triangle", 8, 7, 36, 60, red},
        {"track", 0, 6, 36, 36, plain},         {"track", 6, 0, 36, 36, plain},
        {"track", 14, 8, 36, 36, plain},        {"track", 8, 14, 36, 36, plain},
        {"track", 6, 5, 36, 36, plain},         {"star", 2, 6, 8, 8, plain},
    };
    // The four home columns run from the edges towards the middle. For k = 1 the cells, as row and
    // column, are 7,1 for green, 1,7 for yellow, 7,13 for blue and 13,7 for red; 14 - k mirrors
    // the far sides.
    for (int k = 1; k <= 5; ++k) {
        places.push_back({"home column", 7, k, 36, 36, green});
        places.push_back({"home column", k, 7, 36, 36, yellow});
        places.push_back({"home column", 7, 14 - k, 36, 36, blue});
        places.push_back({"home column", 14 - k, 7, 36, 36, red});
    }
    for (const Place& p : places) {
        SCOPED_TRACE(std::string(p.what) + " at row " + std::to_string(p.row) + ", col " +
                     std::to_string(p.col));
        // The board is 1080 pixels wide with 15 cells, so 72 pixels a cell. The green start at row
        // 6, column 1 with offset 12,12 is read at x = 72 + 12 = 84, y = 432 + 12 = 444. The blue
        // spot ring at row 11, column 11 with offset 0,-40 is read at x = 792, y = 752. Column
        // goes with x and row with y; swapping them would probe the mirrored cell.
        EXPECT_EQ(nearest(p.col * 72 + p.dx, p.row * 72 + p.dy), p.seat);
    }
}

// Tinted and stretched by the scenes: the border must hold all of the rounded
// corners, so that the stretched middle strips have the same shape all along.
TEST(Art, SlicedSpritesKeepTheirCornersInTheBorder) {
    for (auto [asset, sprite] : {std::pair{"ui/button", crossrace::scenes::art::ButtonSprite()},
                                 std::pair{"ui/panel", crossrace::scenes::art::PanelSprite()}}) {
        SCOPED_TRACE(asset);
        ASSERT_TRUE(sprite);
        Picture p(asset);
        ASSERT_TRUE(p.surface);
        // The border's order is left, bottom, right, top. A change of that order would go
        // unnoticed by the compiler, since the names here are bound by position.
        auto [left, bottom, right, top] = sprite->border;
        ASSERT_GT(left, 0);
        // Left and right together must leave some width, and top and bottom some height; otherwise
        // there would be no middle to stretch and the loops below would compare nothing.
        ASSERT_LT(left + right, p.w());
        ASSERT_LT(top + bottom, p.h());
        // The middle is x0 up to but not including x1, and y0 up to y1. Picture rows count from
        // the top, so the top border gives y0 and the bottom border is taken off the height.
        int x0 = int(left), x1 = p.w() - int(right), y0 = int(top), y1 = p.h() - int(bottom);
        // Along each row the alpha of the middle columns must equal that of the first of them,
        // within 2 of 255 for rounding in the rasteriser. A corner reaching past the border would
        // show up here as a change along the row.
        for (int y = 0; y < p.h(); ++y)
            for (int x = x0; x < x1; ++x) ASSERT_NEAR(p.Alpha(x, y), p.Alpha(x0, y), 2) << x << "," << y;
        // The same the other way round: down each column the middle rows must match row y0.
        for (int x = 0; x < p.w(); ++x)
            for (int y = y0; y < y1; ++y) ASSERT_NEAR(p.Alpha(x, y), p.Alpha(x, y0), 2) << x << "," << y;
        // and the middle is solid
        EXPECT_EQ(p.Alpha(p.w() / 2, p.h() / 2), 255);
    }
}

TEST(Art, EachAccessorGivesTheSpriteOfItsFile) {
    namespace art = crossrace::scenes::art;
    // Pairs each accessor with the path it should stand for. A mix-up between two accessors, such
    // as star and crown, loads fine and would be caught only by this comparison.
    std::vector<std::pair<engine::SpriteRef, std::string>> cases = {
        {art::Board(), "board/board"},
        {art::IdleDie(), "dice/idle"},
        {art::TurnArrow(), "ui/arrow"},
        {art::TimerRing(), "ui/timer_ring"},
        {art::Star(), "ui/star"},
        {art::Crown(), "ui/crown"},
        {art::SkipMarker(), "ui/skip_marker"},
        {art::Loader(), "ui/loader"},
        {art::Logo(), "ui/logo"},
        {art::ButtonSprite(), "ui/button"},
        {art::PanelSprite(), "ui/panel"},
        {art::Check(), "ui/check"},
    };
    for (int i = 0; i < 4; ++i) cases.push_back({art::Pawn(i), "pawns/pawn_" + std::to_string(i)});
    for (int v = 1; v <= 6; ++v) cases.push_back({art::DieFace(v), "dice/face_" + std::to_string(v)});
    for (const auto& icon : kIcons) cases.push_back({art::Icon(icon), "ui/icon_" + icon});
    for (const auto& [sprite, path] : cases) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(sprite);
        // The accessor's sprite must compare equal to what the resource loader gives for the path,
        // and the texture must carry the full file name. The first shows that both go through the
        // same sprite, the second that it came from the right file.
        EXPECT_EQ(sprite, Resources::LoadSprite(path));
        EXPECT_EQ(sprite->texture->path, Resources::Path(path + ".svg"));
    }
    EXPECT_EQ(art::ButtonSprite(), art::ButtonSprite());
}

// Pawns run from 0 to 3 and die faces from 1 to 6, so the values tried are the ones just outside
// each end.
TEST(Art, NamesAndNumbersOutsideTheSetGiveNothing) {
    namespace art = crossrace::scenes::art;
    EXPECT_FALSE(art::Pawn(-1));
    EXPECT_FALSE(art::Pawn(4));
    EXPECT_FALSE(art::DieFace(0));
    EXPECT_FALSE(art::DieFace(7));
    // Icon names match exactly: a capital letter, an added extension or a path that leads to
    // another picture gives no sprite, just as an unknown name does.
    for (const char* name : {"", "nope", "Music", "../board/board", "music.svg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(art::Icon(name));
    }
    // A colour has no empty value, so seats outside 0 to 3 get white.
    EXPECT_EQ(art::SeatColour(-1), engine::Color::White());
    EXPECT_EQ(art::SeatColour(4), engine::Color::White());
}

}  // namespace
