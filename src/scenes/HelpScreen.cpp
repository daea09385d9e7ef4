#include "scenes/HelpScreen.h"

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
        ui::Panel(row, "Cell " + std::to_string(i), {kPictureX - 44 + 30.0f * i, 0}, {26, 26}, art::SeatColour(0), 4)
            ->raycastTarget = false;
    Pic(row, "Home", art::Icon("home"), {kPictureX + 46, 0}, {50, 50});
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
    float height;
    void (*picture)(Object*);
};

const std::vector<Line>& Lines() {
    static const std::vector<Line> lines = {
        {"LeaveTheBase", "Leaving the base: a 6 brings a pawn out onto its start cell.", 76, LeaveTheBase},
        {"SixRule",
         "The six rule: a 6, a capture or a pawn reaching home gives another roll. A third 6 in a row is void "
         "and ends the turn.",
         96, ExtraRolls},
        {"Captures",
         "Captures: land where exactly one opposing pawn stands and it goes back to its base. Two or more "
         "pawns on a cell are safe.",
         96, Capture},
        {"Protected", "Protected cells, the start cells and the stars: nobody is captured there.", 80, Protected},
        {"HomeColumn",
         "Home column: after a full round a pawn turns into its own colour's column; it reaches home with the "
         "exact count only.",
         96, HomeColumn},
        {"Endings",
         "Endings: a seat finishes with all four pawns home (Raid: two). The match ends when one seat is left "
         "playing, with four seats when two have finished; Terminate ends when its clock runs out. Points "
         "rank the seats: one per cell, 56 per pawn home.",
         150, Endings},
        {"Timer",
         "The timer: the ring round a player's picture counts down each roll and each choice, red in its "
         "last 5 seconds. Three missed turns and the seat is out.",
         96, Timer},
    };
    return lines;
}

// A key drawn as a keycap, its meaning beside it. Returns the width used.
float Key(Object* parent, const std::string& cap, const std::string& meaning, Vec2 at) {
    float capWidth = 26.0f + 18.0f * static_cast<float>(cap.size());
    Image* key = ui::Panel(parent, "Key " + cap, {at.x + capWidth / 2, at.y}, {capWidth, 50}, Style::panelLight, 10);
    key->raycastTarget = false;
    ui::Label(key->gameObject(), "Cap", cap, {0, 0}, {capWidth, 50}, 26)->bold = true;
    float meaningWidth = 12.0f * static_cast<float>(meaning.size()) + 20;
    ui::Label(parent, "Means " + cap, meaning, {at.x + capWidth + 12 + meaningWidth / 2, at.y}, {meaningWidth, 50}, 26,
              Style::muted, Text::Align::Left);
    return capWidth + 12 + meaningWidth + 24;
}

}  // namespace

HelpScreen BuildHelpScreen(Object* canvas) {
    HelpScreen help;
    help.cover = ui::Overlay(canvas, "Help")->gameObject();
    float rows = 0;
    for (const Line& line : Lines()) rows += line.height + 14;
    const float titleH = 100, keysH = 150, buttonH = 100, pad = 30;
    float height = pad + titleH + rows + keysH + buttonH + pad;
    Object* card = ui::ArtPanel(help.cover, "Card", {0, 0}, {kCardWidth, height})->gameObject();

    float y = height / 2 - pad;
    ui::Label(card, "Title", "How to play", {0, y - titleH / 2}, {700, 80}, 60)->bold = true;
    y -= titleH;
    for (const Line& line : Lines()) {
        Object* row = ui::Node(card, line.name, {0, y - line.height / 2}, {kCardWidth - 60, line.height});
        line.picture(row);
        ui::Label(row, "Text", line.text, {kTextX, 0}, {kTextWidth, line.height}, kFont, Style::text,
                  Text::Align::Left);
        y -= line.height + 14;
    }

    ui::Panel(card, "Divider", {0, y - 10}, {kCardWidth - 100, 3}, Style::panelLight, 1)->raycastTarget = false;
    Object* keys = ui::Node(card, "Keys", {0, y - keysH / 2 - 10}, {kCardWidth - 60, keysH});
    float x = -(kCardWidth - 60) / 2 + 10;
    x += Key(keys, "Space", "or", {x, 34});
    x += Key(keys, "Enter", "roll", {x, 34});
    Key(keys, "1-4", "pick the pawn with that key", {x, 34});
    x = -(kCardWidth - 60) / 2 + 10;
    x += Key(keys, "Esc", "close, or leave the match", {x, -34});
    Key(keys, "H", "this help", {x, -34});
    y -= keysH + 10;

    help.close = ui::MenuButton(card, "CloseHelp", "Got it", {0, y - buttonH / 2 + 10}, {360, buttonH},
                                [cover = help.cover] { cover->SetActive(false); });
    help.cover->SetActive(false);
    return help;
}

}  // namespace crossrace::scenes
