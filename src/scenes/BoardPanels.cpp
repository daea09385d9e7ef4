#include <string>

#include "hud/ChatBubble.h"
#include "hud/MyTurnArrowIndicator.h"
#include "hud/PanelNotice.h"
#include "hud/PlayerInfoUIController.h"
#include "platform/core/Engine.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "scenes/Art.h"
#include "scenes/BoardSceneParts.h"
#include "scenes/Catalogues.h"
#include "scenes/Ui.h"

namespace crossrace::scenes::boardscene {

using namespace engine;

// The mask wraps an index outside 0..3: 4 gives the bottom-left place again, -1 the bottom-right.
Vec2 PanelPosition(int position) {
    // Bottom-left, top-left, top-right, bottom-right: clockwise from this player.
    static const Vec2 where[4] = {{-270, -690}, {-270, 690}, {270, 690}, {270, -690}};
    return where[position & 3];
}

// Face f is at index f - 1. The list is built on the first call and kept, so the returned
// reference stays valid.
const std::vector<SpriteRef>& DieFaces() {
    static const std::vector<SpriteRef> faces = [] {
        std::vector<SpriteRef> v;
        for (int f = 1; f <= 6; ++f) v.push_back(SpriteOrBlank("dice/face_" + std::to_string(f)));
        return v;
    }();
    return faces;
}

// Goes through SpriteOrBlank, unlike art::IdleDie; an unqualified call in this namespace, as in
// LoadPanelArt, gets this one.
SpriteRef IdleDie() { return SpriteOrBlank("dice/idle"); }

namespace {

// The die spins and shows faces in turn while it rolls; at rest it stands straight.
void AddRollAnimation(Object* dice) {
    // The driver acts only while Rotate is set. At a state time of 0.12 the angle is -86.4 and the
    // frame 2, which is face 3; at 0.32 the count reaches 6 and wraps to frame 0, face 1.
    auto* animator = dice->AddComponent<Animator>();
    animator->SetEnabled(false);
    animator->driver = [](Animator& a, float) {
        if (!a.GetBool(PlayerInfoUIController::Rotate)) return;
        Object* o = a.gameObject();
        o->rect().rotation = a.stateTime() * -720.0f;
        const auto& faces = DieFaces();
        auto frame = static_cast<std::size_t>(a.stateTime() / 0.05f) % faces.size();
        // A face shows for three frames or so: the picture changes only when it does.
        if (auto* image = o->GetComponent<Image>(); image && image->sprite != faces[frame]) image->sprite = faces[frame];
    };
    // Straightens the die but leaves the last face on it, so the sprite has to be set separately
    // when a roll ends.
    animator->resetPose = [](Animator& a) { a.gameObject()->rect().rotation = 0; };
}

Object* BuildStatistics(Object* panel) {
    Image* popUp = ui::Panel(panel, "PlayerInfo", {0, 0}, {500, 280}, ui::Style::panelLight, 32);
    Object* info = popUp->gameObject();
    Object* content = ui::Node(info, "Content", {0, 20}, {480, 200});
    const char* captions[3] = {"Played", "Won", "Lost"};
    for (int i = 0; i < 3; ++i) {
        float x = -160.0f + 160.0f * i;
        ui::Label(content, std::string("Value ") + captions[i], "0", {x, 30}, {150, 70}, 56)->bold = true;
        ui::Label(content, std::string("Caption ") + captions[i], captions[i], {x, -35}, {150, 44}, 30,
                  ui::Style::muted);
        // An empty child that makes three per statistic, so the values are children 0, 3 and 6 of
        // Content. Dropping it would shift those indices.
        ui::Node(content, "Gap", {x, 0}, {1, 1});
    }
    ui::TextButton(info, "Close", "Close", {0, -100}, {220, 64}, [info] { info->SetActive(false); },
                   ui::Style::accent, 32);
    info->SetActive(false);
    return info;
}

Object* BuildSkipBox(Object* panel, float y, const SpriteRef& marker) {
    Image* box = ui::Panel(panel, "SkipBox", {0, y}, {300, 64}, ui::Style::background, 32);
    Object* o = box->gameObject();
    ui::Label(o, "Caption", "Missed", {-70, 0}, {130, 50}, 28, ui::Style::text);
    for (int i = 0; i < 3; ++i) {
        Image* m = ui::Picture(o, "Marker " + std::to_string(i + 1), marker, {30.0f + 44.0f * i, 0}, {34, 34});
        m->color = ui::Style::muted;
        // Without a picture, a radius of half the 34 units turns the plain square into a disc.
        if (!marker) m->cornerRadius = 17;
    }
    o->SetActive(false);
    return o;
}

// Chat text stands in a bubble just off the panel's edge towards the board,
// growing from the avatar's side inwards, its tail towards the avatar; it
// leaves the name and the score in sight.
ChatBubble* BuildChatBubble(Object* panel, bool left, bool bottom) {
    const Color paper = ui::Style::text;
    Image* bg =
        ui::Panel(panel, "ChatBubble", {left ? -240.0f : 240.0f, bottom ? 160.0f : -160.0f}, {300, 90}, paper, 26);
    bg->raycastTarget = false;
    Object* o = bg->gameObject();
    // The pivot is the corner on the avatar's side next to the panel, so a change of size grows
    // the bubble inwards and away from the panel. For position 0 that corner is at (-240, 160), 10
    // above the panel's top edge.
    o->rect().pivot = {left ? 0.0f : 1.0f, bottom ? 0.0f : 1.0f};
    Image* tail = ui::Panel(o, "Tail", {left ? 60.0f : -60.0f, 0}, {26, 26}, paper, 4);
    tail->raycastTarget = false;
    // Anchored to the pivot's corner with y 0, the tail is centred on the bubble's edge. Turned by
    // 45 degrees, the 26-unit square sticks out about 18 as a point.
    tail->gameObject()->rect().anchorMin = tail->gameObject()->rect().anchorMax = o->rect().pivot;
    tail->gameObject()->rect().rotation = 45;
    auto* bubble = o->AddComponent<ChatBubble>();
    bubble->text = ui::Label(o, "Text", "", {0, 0}, {256, 90}, 26, ui::Style::background);
    o->SetActive(false);
    return bubble;
}

}  // namespace

PanelNotice* BuildNotice(Object* parent, Vec2 pos, Vec2 size, float fontSize) {
    Image* pill = ui::Panel(parent, "Notice", pos, size, Color(0.08f, 0.13f, 0.24f, 0.92f), size.y / 2);
    pill->raycastTarget = false;
    auto* notice = pill->gameObject()->AddComponent<PanelNotice>();
    notice->text = ui::Label(pill->gameObject(), "Text", "", {0, 0}, {size.x - 30, size.y}, fontSize, ui::Style::accent);
    notice->text->bold = true;
    // One line in the pill, smaller for a long message ("Ann lost the connection (0:53)").
    notice->text->wrap = false;
    notice->text->shrinkToFit = true;
    pill->gameObject()->SetActive(false);
    return notice;
}

// The values go in by position and are all SpriteRef, so a changed field order in PanelArt would
// still compile and mix up the pictures.
PanelArt LoadPanelArt() {
    return PanelArt{art::TimerRing(), art::Star(), IdleDie(), art::TurnArrow(), art::SkipMarker()};
}

Object* ComputerBadge(Object* parent, Vec2 pos) {
    Image* pill = ui::Panel(parent, "Computer", pos, {150, 36}, ui::Style::background, 18);
    pill->raycastTarget = false;
    ui::Label(pill->gameObject(), "Label", "Computer", {0, 0}, {150, 36}, 24, ui::Style::accent)->bold = true;
    pill->gameObject()->SetActive(false);
    return pill->gameObject();
}

PlayerInfoUIController* BuildPanel(Object* canvas, int position, botdetails* bots, const PanelArt& pictures) {
    bool left = position == 0 || position == 1;
    float s = left ? 1.0f : -1.0f;
    Color seatColour = art::SeatColour(position);

    Image* bg = ui::Panel(canvas, "Panel " + std::to_string(position), PanelPosition(position), {520, 300},
                          ui::Style::panel, 36);
    Object* root = bg->gameObject();
    bg->raycastTarget = false;
    auto* panel = root->AddComponent<PlayerInfoUIController>();
    panel->botss = bots;

    // Child 0's child 0 is the avatar button that opens the statistics.
    Object* frame = ui::Node(root, "AvatarFrame", {-140 * s, 40}, {184, 184});
    Image* avatar = ui::Picture(frame, "Avatar", DefaultAvatar(), {0, 0}, {160, 160});
    avatar->raycastTarget = true;
    frame->GetChild(0)->AddComponent<Button>();
    panel->playerImage = avatar;
    Image* ring = ui::Picture(frame, "TimerRing", pictures.timerRing, {0, 0}, {184, 184});
    ring->type = Image::Type::Filled;
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->color = ui::Style::accent;
    ring->gameObject()->SetActive(false);
    panel->timerFillImage = ring;

    panel->playerName = ui::Label(root, "Name", "", {-140 * s, -76}, {230, 44}, 32);
    panel->playerName->bold = true;
    panel->playerName->wrap = false;
    panel->playerName->shrinkToFit = true;
    panel->playerName->gameObject()->SetActive(false);
    panel->computerBadge = ComputerBadge(frame, {0, -78});

    Object* scoreBox = ui::Node(root, "ScoreBox", {-140 * s, -118}, {200, 40});
    Image* star = ui::Picture(scoreBox, "Star", pictures.star, {-40, 0}, {34, 34});
    star->color = ui::Style::accent;
    panel->scoreInfo = ui::Label(scoreBox, "Score", "0", {40, 0}, {110, 40}, 30, ui::Style::text, Text::Align::Left);

    Object* diceUI = ui::Node(root, "DiceUI", {110 * s, 10}, {150, 150});
    Image* die = ui::Picture(diceUI, "DiceButton", pictures.idleDie, {0, 0}, {130, 130});
    die->raycastTarget = true;
    panel->diceBtn = die->gameObject()->AddComponent<Button>();
    panel->diceBtn->targetGraphic = die;
    panel->diceBtn->interactable = false;
    AddRollAnimation(die->gameObject());
    panel->diceUI = diceUI;

    Object* faces = ui::Node(root, "Faces", {110 * s, -110}, {230, 48});
    faces->AddComponent<HorizontalLayout>()->spacing = 6;
    panel->diceMovesParentTransform = faces;

    Image* arrow = ui::Picture(root, "TurnArrow", pictures.turnArrow, {110 * s, 96}, {56, 56});
    arrow->color = seatColour;
    panel->myTurnArrowIndicator = arrow->gameObject()->AddComponent<MyTurnArrowIndicator>();
    arrow->gameObject()->SetActive(false);

    // Messages stand on the panel's edge towards the board, the missed-turn
    // markers on the outer one, so that both can show at once.
    bool bottom = position == 0 || position == 3;
    panel->chatBubble = BuildChatBubble(root, left, bottom);
    panel->skip_box = BuildSkipBox(root, bottom ? -150.0f : 150.0f, pictures.skipMarker);
    panel->player_information = BuildStatistics(root);

    panel->movesText = ui::Label(root, "Moves", "", {110 * s, -140}, {230, 30}, 22, ui::Style::muted);

    ui::Panel(root, "SeatColour", {0, -146}, {440, 8}, seatColour, 4)->raycastTarget = false;
    panel->timerColour = ui::Style::accent;
    panel->timerWarningColour = ui::Style::danger;
    panel->notice = BuildNotice(root, {0, bottom ? 150.0f : -150.0f});
    return panel;
}

}  // namespace crossrace::scenes::boardscene
