/*
 * Paints two kinds of picture in memory, a round default portrait and wide banners, and returns
 * them as PNG bytes. Circle and RoundRect describe a shape as a test on a point and leave the
 * painting to Fill, which blends it over what the canvas already holds. Pawn, Die and Board are
 * built from those shapes, so the order of calls is the order of layers: shadow and rim first,
 * details last. All coordinates are in pixels with y growing downwards, and the canvas passed
 * along is the only state.
 */
#include "Art.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Png.h"

namespace crossrace::web {

namespace {

// Channels run from 0 to 1; the canvas holds bytes, so Fill and Gradient scale by 255.
struct Rgb {
    float r, g, b;
};

// Takes 0xRRGGBB: for 0xe0403a, red is 0xe0 = 224, and 224 / 255 is about 0.88.
constexpr Rgb Hex(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f};
}

// The seats' colours and the board's ink, as the game's own art has them.
constexpr Rgb kRed = Hex(0xe0403a), kGreen = Hex(0x3aa655), kYellow = Hex(0xf2c230), kBlue = Hex(0x3a78d8);
constexpr Rgb kInk = Hex(0x1b2030), kPaper = Hex(0xf6f1e4), kSlate = Hex(0x546e7a), kMist = Hex(0xeceff1);

using Shape = std::function<bool(float x, float y)>;

// Paints a shape with 4 x 4 samples a pixel, so edges are smooth.
void Fill(Canvas& c, float x0, float y0, float x1, float y1, const Shape& inside, Rgb col, float alpha = 1.0f) {
    // The box is rounded outwards to whole pixels and cut to the canvas, so a shape may hang over
    // the edge without a write outside the pixel data.
    int ax = std::max(0, static_cast<int>(std::floor(x0))), ay = std::max(0, static_cast<int>(std::floor(y0)));
    int bx = std::min(c.width, static_cast<int>(std::ceil(x1))),
        by = std::min(c.height, static_cast<int>(std::ceil(y1)));
    for (int y = ay; y < by; ++y) {
        for (int x = ax; x < bx; ++x) {
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in each direction; the count of
            // those inside is the pixel's coverage.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++hits;
            // Leaves untouched pixels alone and, for an alpha above 0, keeps oa above 0 for the
            // division in mix.
            if (hits == 0) continue;
            // Coverage scales the opacity: 8 of 16 samples at alpha 0.3 give 0.15.
            float a = alpha * hits / 16.0f;
            std::uint8_t* p = c.At(x, y);
            float da = p[3] / 255.0f;
            // The usual "source over destination" rule with colours not premultiplied by alpha. On
            // a fully transparent pixel da is 0, so oa equals a and mix returns the new colour
            // unchanged; soft edges there do not darken.
            float oa = a + da * (1 - a);
            auto mix = [&](float src, std::uint8_t dst) {
                return static_cast<std::uint8_t>(std::lround((src * a + dst / 255.0f * da * (1 - a)) / oa * 255));
            };
            p[0] = mix(col.r, p[0]);
            p[1] = mix(col.g, p[1]);
            p[2] = mix(col.b, p[2]);
            p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
        }
    }
}

void Circle(Canvas& c, float cx, float cy, float r, Rgb col, float alpha = 1.0f) {
    Fill(
        c, cx - r, cy - r, cx + r, cy + r,
        [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, col, alpha);
}

void RoundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, Rgb col, float alpha = 1.0f) {
    Fill(
        c, x0, y0, x1, y1,
        [=](float x, float y) {
            // How far the point lies beyond the straight part of the sides, 0 between the corners.
            // With x0 = y0 = 0 and r = 14, the point (4, 4) has dx = dy = 10, and 200 > 196 puts
            // it outside the rounded corner.
            float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
            float dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
            return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
        },
        col, alpha);
}

// A pawn seen from above: an ink rim, its colour, a light on the head.
void Pawn(Canvas& c, float cx, float cy, float r, Rgb col) {
    Circle(c, cx + r * 0.12f, cy + r * 0.18f, r, kInk, 0.3f);
    Circle(c, cx, cy, r, kInk);
    Circle(c, cx, cy, r * 0.84f, col);
    Circle(c, cx - r * 0.28f, cy - r * 0.3f, r * 0.28f, Hex(0xffffff), 0.55f);
}

void Die(Canvas& c, float cx, float cy, float size, int face) {
    float h = size / 2;
    RoundRect(c, cx - h + 6, cy - h + 8, cx + h + 6, cy + h + 8, size * 0.18f, kInk, 0.3f);
    RoundRect(c, cx - h, cy - h, cx + h, cy + h, size * 0.18f, kInk);
    RoundRect(c, cx - h + 5, cy - h + 5, cx + h - 5, cy + h - 5, size * 0.15f, kPaper);
    // Indexed by face, with offsets from the centre in steps of 0.26 of the size. Unused places in
    // a row are zeros that the loop must not reach, so face has to stay within 0 to 6.
    static const int pips[7][6][2] = {{},
                                      {{0, 0}},
                                      {{-1, -1}, {1, 1}},
                                      {{-1, -1}, {0, 0}, {1, 1}},
                                      {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
                                      {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
                                      {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}}};
    for (int i = 0; i < face; ++i)
        Circle(c, cx + pips[face][i][0] * size * 0.26f, cy + pips[face][i][1] * size * 0.26f, size * 0.09f, kInk);
}

// Overwrites each pixel with an opaque colour instead of blending, so it has to come before any
// other drawing. It needs at least two rows, because t divides by height - 1.
void Gradient(Canvas& c, Rgb top, Rgb bottom) {
    for (int y = 0; y < c.height; ++y) {
        float t = static_cast<float>(y) / (c.height - 1);
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t* p = c.At(x, y);
            p[0] = static_cast<std::uint8_t>(std::lround((top.r + (bottom.r - top.r) * t) * 255));
            p[1] = static_cast<std::uint8_t>(std::lround((top.g + (bottom.g - top.g) * t) * 255));
            p[2] = static_cast<std::uint8_t>(std::lround((top.b + (bottom.b - top.b) * t) * 255));
            p[3] = 255;
        }
    }
}

// The cross-shaped board: four coloured arms of cells around a centre.
void Board(Canvas& c, float cx, float cy, float cell) {
    // Arms are numbered left, up, right, down; the cell loop and the centre's triangles both rely
    // on this order.
    const Rgb arms[4] = {kRed, kGreen, kYellow, kBlue};
    // An arm is 3 cells wide and 6 long. With cells of 19 pixels it ends 114 + 28.5 = 142.5 from
    // the centre, and the rim of 8 makes 150.5, about half the banner's height.
    float w = cell * 3, len = cell * 6;
    RoundRect(c, cx - w / 2 - 8, cy - len - w / 2 - 8, cx + w / 2 + 8, cy + len + w / 2 + 8, 14, kInk);
    RoundRect(c, cx - len - w / 2 - 8, cy - w / 2 - 8, cx + len + w / 2 + 8, cy + w / 2 + 8, 14, kInk);
    for (int arm = 0; arm < 4; ++arm) {
        for (int i = 0; i < 6; ++i) {
            for (int j = -1; j <= 1; ++j) {
                // Cells along the arm, running outwards from the centre.
                float along = w / 2 + cell * (i + 0.5f), across = cell * j;
                // Each case turns the same along and across by a quarter: the first cell of arm 0
                // with a cell size of 19 lies 28.5 + 9.5 = 38 pixels left of the centre.
                float x = cx, y = cy;
                if (arm == 0) x -= along, y += across;
                if (arm == 1) y -= along, x -= across;
                if (arm == 2) x += along, y -= across;
                if (arm == 3) y += along, x += across;
                // Only the middle lane is coloured, and its outermost cell stays paper like the
                // side lanes.
                Rgb col = (j == 0 && i < 5) ? arms[arm] : kPaper;
                RoundRect(c, x - cell / 2 + 2, y - cell / 2 + 2, x + cell / 2 - 2, y + cell / 2 - 2, 3, col);
            }
        }
    }
    for (int arm = 0; arm < 4; ++arm) {
        float a = arm * 1.5707964f;
        Fill(
            c, cx - w / 2, cy - w / 2, cx + w / 2, cy + w / 2,
            [=](float x, float y) {
                // The centre's triangle that points to this arm.
                float dx = x - cx, dy = y - cy;
                // Turns the point by the arm's angle so that one test serves four triangles. For
                // arm 1 the angle is 90 degrees, u becomes dy, and -u >= |v| holds above the
                // centre.
                float u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
                return -u >= std::abs(v) && -u <= w / 2;
            },
            arms[arm]);
    }
}

}  // namespace

std::string DrawDefaultPicture() {
    Canvas c(256, 256);
    // A radius of 124 in a square of 256 leaves the corners transparent.
    Circle(c, 128, 128, 124, kSlate);
    Circle(c, 128, 100, 46, kMist);
    // Shoulders: the lower half of an ellipse, kept inside the round.
    Fill(
        c, 40, 148, 216, 250,
        [](float x, float y) {
            float dx = (x - 128) / 82, dy = (y - 214) / 66;
            // The limit of 122 is 2 less than the disc's radius, so a thin slate edge stays
            // visible around the shoulders.
            return dx * dx + dy * dy <= 1 && (x - 128) * (x - 128) + (y - 128) * (y - 128) <= 122 * 122;
        },
        kMist);
    return EncodePng(c);
}

std::string DrawBanner(int number) {
    Canvas c(960, 300);
    // Any number other than 2 gives the first banner.
    if (number == 2) {
        Gradient(c, Hex(0x3a1f5d), Hex(0x1b2030));
        const Rgb seats[4] = {kRed, kGreen, kYellow, kBlue};
        // Four stripes 24 pixels high, one every 60 pixels; a corner radius of 0 makes RoundRect a
        // plain rectangle.
        for (int i = 0; i < 4; ++i) RoundRect(c, 0, 40.0f + i * 60, 960, 64.0f + i * 60, 0, seats[i], 0.22f);
        Die(c, 200, 150, 130, 6);
        Die(c, 370, 165, 110, 6);
        Die(c, 520, 140, 90, 6);
        for (int i = 0; i < 4; ++i) Pawn(c, 660.0f + i * 74, 150.0f + (i % 2 ? 26 : -26), 30, seats[i]);
    } else {
        Gradient(c, Hex(0x1f4e79), Hex(0x1b2030));
        // The remainder scatters the dots without random numbers, so the picture is the same each
        // time: i = 5 gives y = 225, i = 6 gives 42.
        for (int i = 0; i < 12; ++i) Circle(c, 60.0f + i * 80, 40.0f + (i * 37 % 220), 6, kPaper, 0.15f);
        Board(c, 330, 150, 19);
        Pawn(c, 680, 110, 40, kRed);
        Pawn(c, 780, 170, 40, kGreen);
        Pawn(c, 640, 210, 34, kBlue);
        Pawn(c, 860, 100, 34, kYellow);
        Die(c, 820, 240, 70, 6);
    }
    return EncodePng(c);
}

}  // namespace crossrace::web
