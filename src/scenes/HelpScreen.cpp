#include "scenes/HelpScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Art.h"
#include "scenes/Ui.h"

namespace crossrace::scenes {

using engine::Color;
using engine::Image;
using engine::Object;
using engine::Text;
using engine::Vec2;
using Style = ui::Style;

namespace {

constexpr float kCardWidth = 1000;
constexpr float kPictureX = -400;
// Measured from the row's centre. The text spans 70 - 390 = -320 to 460, which leaves the strip
// left of -320 to the pictures, centred on -400.
constexpr float kTextX = 70;
constexpr float kTextWidth = 780;
constexpr float kFont = 28;

Image* Pic(Object* row, const std::string& name, engine::SpriteRef sprite, Vec2 pos, Vec2 size,
           Color color = Color::White()) {
    Image* image = ui::Picture(row, name, std::move(sprite), pos, size);
    image->color = color;
    return image;
}

// The pictures of each line, drawn from the game's own art.
void LeaveTheBase(Object* row) {
    Pic(row, "Die", art::DieFace(6), {kPictureX - 34, 0}, {56, 56});
    Pic(row, "Pawn", art::Pawn(0), {kPictureX + 30, 0}, {56, 70});
}

void ExtraRolls(Object* row) {
    for (int i = 0; i < 3; ++i) Pic(row, "Die " + std::to_string(i), art::DieFace(6), {kPictureX - 40 + 40.0f * i, 0}, {44, 44});
    // The third six is void.
    ui::Panel(row, "Void", {kPictureX + 40, 0}, {54, 7}, Style::danger, 3)->gameObject()->rect().rotation = 45;
}

void Capture(Object* row) {
    Pic(row, "Taken", art::Pawn(3), {kPictureX - 30, -6}, {50, 62}, Color(1, 1, 1, 0.45f));
    Pic(row, "Taker", art::Pawn(0), {kPictureX + 22, 4}, {58, 72});
}

void Protected(Object* row) { Pic(row, "Star", art::Star(), {kPictureX, 0}, {76, 76}, Color::Hex(0xd9c9a3)); }

void HomeColumn(Object* row) {
    for (int i = 0; i < 3; ++i)
        ui::Panel(row, "Cell " + std::to_string(i), {kPictureX - 56 + 28.0f * i, 0}, {24, 24}, art::SeatColour(0), 4)
            ->raycastTarget = false;
    Pic(row, "Home", art::Icon("home"), {kPictureX + 42, 2}, {44, 44});
}

void Endings(Object* row) { Pic(row, "Crown", art::Crown(), {kPictureX, 0}, {84, 62}, Style::accent); }

void Timer(Object* row) {
    Image* ring = Pic(row, "Ring", art::TimerRing(), {kPictureX, 0}, {76, 76}, Style::danger);
    ring->type = Image::Type::Filled;
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->SetFillAmount(0.3f);
    Pic(row, "Back", art::TimerRing(), {kPictureX, 0}, {76, 76}, Color(1, 1, 1, 0.15f));
}

struct Line {
    const char* name;
    const char* text;
    void (*picture)(Object*);

    // Room for the lines the text wraps to, with a margin for the font's own
    // wrapping at small sizes.
    float Height() const {
        // Estimates 48 characters to a line and 34 units per line. A text of 104 characters gives
        // 3 lines and 106 units; one of 60 gives 2 lines and the minimum of 72. A larger font or a
        // narrower text column needs a new estimate, or the text outgrows its row.
        float lines = std::ceil(static_cast<float>(std::strlen(text)) / 48.0f);
        return std::max(72.0f, lines * 34.0f + 4);
    }
};

const std::vector<Line>& Lines() {
    static const std::vector<Line> lines = {
        {"LeaveTheBase", "Leaving the base: a 6 brings a pawn out onto its start cell.", LeaveTheBase},
        {"SixRule",
         "Another roll after a 6, a capture or a pawn reaching home. A third 6 in a row is void and ends the "
         "turn.", ExtraRolls},
        {"Captures",
         "Captures: land on a lone opposing pawn and it goes back to its base. Two or more pawns on a cell "
         "are safe.", Capture},
        {"Protected", "Protected cells, the start cells and the stars: nobody is captured there.", Protected},
        {"HomeColumn",
         "Home column: after a full round a pawn turns into its colour's column and needs the exact count "
         "for home.", HomeColumn},
        {"Endings",
         "Endings: a seat finishes with all its pawns home (Raid: two). The match ends when one seat is left, "
         "or with four seats when two have finished; Quick ends with its clock. Points rank the seats: "
         "1 per cell, 56 per pawn home.", Endings},
        {"Timer",
         "The timer: the ring round a player's picture counts down each roll and each choice, red in its "
         "last 5 s. Three missed turns and the seat is out.", Timer},
    };
    return lines;
}

// Keycaps side by side, then what they do.
void Keys(Object* parent, const std::vector<std::string>& caps, const std::string& meaning, Vec2 at) {
    // The left edge of the next keycap. Panels are placed by their centre, hence the w / 2.
    // "Space" is 30 + 17 * 5 = 115 wide, so the next cap starts 123 further on.
    float x = at.x;
    for (const std::string& cap : caps) {
        float w = 30.0f + 17.0f * static_cast<float>(cap.size());
        Image* key = ui::Panel(parent, "Key " + cap, {x + w / 2, at.y}, {w, 52}, Style::panelLight, 10);
        key->raycastTarget = false;
        ui::Label(key->gameObject(), "Cap", cap, {0, 0}, {w, 52}, 26)->bold = true;
        x += w + 8;
    }
    float w = 15.0f * static_cast<float>(meaning.size()) + 10;
    // The label is named after the first cap, so caps must not be empty.
    Text* text = ui::Label(parent, "Means " + caps.front(), meaning, {x + 6 + w / 2, at.y}, {w, 52}, 26, Style::muted,
                           Text::Align::Left);
    // The width is only a guess of 15 units per character; without wrapping, a guess that is too
    // small cannot break the text into a second line.
    text->wrap = false;
}

}  // namespace

HelpScreen BuildHelpScreen(Object* canvas) {
    HelpScreen help;
    help.cover = ui::Overlay(canvas, "Help")->gameObject();
    float rows = 0;
    // The gap of 14 must match the one in the loop that places the rows, or the card no longer
    // fits its content.
    for (const Line& line : Lines()) rows += line.Height() + 14;
    const float titleH = 100, keysH = 150, buttonH = 100, pad = 34;
    float height = pad + titleH + rows + keysH + buttonH + pad;
    // With the present texts the rows take 840 and the card 1258. The board scene finds it by the
    // name "Card" and, on a wide screen, scales it by 1040 / 1258, about 0.83.
    Object* card = ui::ArtPanel(help.cover, "Card", {0, 0}, {kCardWidth, height})->gameObject();

    // The top edge of the next block, counted from the card's centre; each block is centred half
    // its height below it.
    float y = height / 2 - pad;
    ui::Label(card, "Title", "How to play", {0, y - titleH / 2}, {700, 80}, 60)->bold = true;
    y -= titleH;
    for (const Line& line : Lines()) {
        Object* row = ui::Node(card, line.name, {0, y - line.Height() / 2}, {kCardWidth - 60, line.Height()});
        line.picture(row);
        ui::Label(row, "Text", line.text, {kTextX, 0}, {kTextWidth, line.Height()}, kFont, Style::text,
                  Text::Align::Left);
        y -= line.Height() + 14;
    }

    ui::Panel(card, "Divider", {0, y - 10}, {kCardWidth - 100, 3}, Style::panelLight, 1)->raycastTarget = false;
    Object* keys = ui::Node(card, "Keys", {0, y - keysH / 2 - 10}, {kCardWidth - 60, keysH});
    // The left edges of two columns, -460 and -10, since Keys starts drawing at the x it is given.
    const float left = -(kCardWidth - 60) / 2 + 10, right = -10;
    Keys(keys, {"Space", "Enter"}, "roll", {left, 34});
    Keys(keys, {"1-4"}, "pick the pawn with that key", {right, 34});
    Keys(keys, {"Esc"}, "close, or leave the match", {left, -34});
    Keys(keys, {"H"}, "this help", {right, -34});
    // The 10 spent on the divider is given back in the button's position, so the button still ends
    // one pad above the card's edge.
    y -= keysH + 10;

    // Captures the cover's pointer by value, because help is a local that is gone by the time of
    // the click.
    help.close = ui::MenuButton(card, "CloseHelp", "Got it", {0, y - buttonH / 2 + 10}, {360, buttonH},
                                [cover = help.cover] { cover->SetActive(false); });
    help.cover->SetActive(false);
    return help;
}

}  // namespace crossrace::scenes
