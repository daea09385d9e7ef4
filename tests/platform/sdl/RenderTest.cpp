#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/LogCapture.h"
#include "platform/input/Input.h"
#include "platform/sdl/EmojiText.h"
#include "platform/sdl/TextureCache.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "sdl/Picture.h"

using namespace engine;

namespace {
constexpr Color kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kWhite{1, 1, 1};

struct Render : sdl_testing::Picture {
    // Empties the scene between the cases of one test. Destroyed objects stay in place until the
    // end of the frame, so the roots can be walked here, and Step(0) ends that frame without
    // passing time. Object and component pointers from before are dead afterwards.
    void Clear() {
        for (auto& root : engine.roots()) engine.Destroy(root.get());
        engine.Step(0);
    }
};

// Pixels made in code: a square of one colour, or a ring (alpha 0 elsewhere).
std::shared_ptr<Texture> Solid(int w, int h, Color c) {
    auto tex = std::make_shared<Texture>();
    tex->width = w;
    tex->height = h;
    // Four bytes a pixel, red, green, blue, alpha, row after row. The cast cuts the fraction, so
    // 0.5 would become 127; the colours passed in here use 0 and 1, which come out exact.
    for (int i = 0; i < w * h; ++i)
        for (float v : {c.r, c.g, c.b, c.a}) tex->rgba.push_back(static_cast<std::uint8_t>(v * 255));
    return tex;
}

// The colour stays white throughout and only alpha cuts the shape, so the image's own colour
// decides what the ring looks like.
std::shared_ptr<Texture> Ring(int size, float inner, float outer) {
    auto tex = Solid(size, size, kWhite);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measured from the pixel's centre, hence the 0.5, which keeps the ring symmetric for
            // even sizes. With size 64, pixel (32, 6) is (0.5, -25.5) from the middle, about 25.5
            // away, and so inside a ring from 20 to 31.
            float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f);
            tex->rgba[(y * size + x) * 4 + 3] = d >= inner && d <= outer ? 255 : 0;
        }
    return tex;
}

// The last argument sets the scale: canvas units a sprite pixel are 100 divided by it, so 1 here.
// It matters for sliced borders; a plain image takes its size from its rectangle.
SpriteRef SpriteOf(std::shared_ptr<Texture> tex) {
    return Sprite::FromTexture(tex, 0, 0, 0, 0, {0.5f, 0.5f}, 100);
}
}  // namespace

TEST_F(Render, AnImageCoversItsRectangleWhereverTheLayoutPutsIt) {
    struct Case {
        const char* name;
        // A function, not a ready object, because each case must be built after Clear has emptied
        // the scene.
        std::function<Object*()> build;
    };
    std::vector<Case> cases = {
        {"centred",
         [&] {
             return Box("a", {0, 0}, {300, 200}, kRed)->gameObject();
         }},
        {"top left corner",
         [&] {
             // Anchor and pivot are both the top left corner, so the offset runs from the canvas
             // corner to the image's own: x 40 to 240, y 1860 down to 1740.
             Object* o = Box("a", {40, -60}, {200, 120}, kRed)->gameObject();
             o->rect().anchorMin = o->rect().anchorMax = {0, 1};
             o->rect().pivot = {0, 1};
             return o;
         }},
        {"child of a scaled parent",
         [&] {
             Object* parent = engine.CreateObject("parent");
             parent->rect().anchoredPosition = {-200, 300};
             parent->rect().localScale = {2, 1.5f, 1};
             // The parent's scale stretches the offset as well as the size. The parent sits at
             // (340, 1260), the offset becomes (60 * 2, -40 * 1.5) = (120, -60), and the child is
             // 200 x 150 around (460, 1200).
             return Box("a", {60, -40}, {100, 100}, kRed, parent)->gameObject();
         }},
        {"stretched in its parent",
         [&] {
             Object* parent = engine.CreateObject("parent");
             parent->rect().anchoredPosition = {100, -500};
             parent->rect().sizeDelta = {500, 300};
             Object* o = Box("a", {0, 0}, {0, 0}, kRed, parent)->gameObject();
             o->rect().Stretch();
             // With the anchors on the parent's edges sizeDelta is a difference from the parent's
             // size: 500 - 80 by 300 - 40, so 420 x 260.
             o->rect().sizeDelta = {-80, -40};
             return o;
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // The layout supplies the expected place, so the test holds the drawing to the layout and
        // not to numbers of its own.
        CanvasRect r = c.build()->GetCanvasRect();
        Draw();
        // Two pixels inside and two and a half outside, in canvas units. An edge may fall within a
        // pixel, and a probe right on it could read either side.
        float in = 8, out = 10;
        EXPECT_TRUE(Shows(r.Center(), kRed));
        EXPECT_TRUE(Shows({r.left + in, r.bottom + in}, kRed));
        EXPECT_TRUE(Shows({r.left + r.width - in, r.bottom + r.height - in}, kRed));
        EXPECT_TRUE(IsBackground({r.left - out, r.Center().y}));
        EXPECT_TRUE(IsBackground({r.left + r.width + out, r.Center().y}));
        EXPECT_TRUE(IsBackground({r.Center().x, r.bottom - out}));
        EXPECT_TRUE(IsBackground({r.Center().x, r.bottom + r.height + out}));
    }
}

TEST_F(Render, ChildrenDrawOverTheirParentAndLaterSiblingsOverEarlierOnes) {
    Image* parent = Box("parent", {0, 0}, {600, 600}, kRed);
    Box("child", {0, 0}, {200, 200}, kGreen, parent->gameObject());
    // Spans x 740 to 940 while the parent ends at 840, so one probe can look at the overlap and
    // another past it.
    Box("later", {300, 0}, {200, 200}, kBlue);
    Draw();
    Save("draw-order");
    EXPECT_TRUE(Shows({540, 960}, kGreen));
    // Inside the parent but clear of both the child and the later box.
    EXPECT_TRUE(Shows({540 + 200, 960 + 200}, kRed));
    EXPECT_TRUE(Shows({540 + 280, 960}, kBlue));  // over the parent's right edge
    EXPECT_TRUE(Shows({540 + 380, 960}, kBlue));  // beyond it
}

TEST_F(Render, InactiveDestroyedAndDisabledPartsDrawNothing) {
    Image* inactive = Box("inactive", {-300, 600}, {200, 200}, kRed);
    inactive->gameObject()->SetActive(false);
    Image* hiddenParent = Box("hidden parent", {300, 600}, {200, 200}, kRed);
    // Lies at its parent's centre, where the check below looks, so a child drawn despite its
    // hidden parent would show.
    Box("child", {0, 0}, {100, 100}, kGreen, hiddenParent->gameObject());
    hiddenParent->gameObject()->SetActive(false);
    Image* disabled = Box("disabled", {-300, 0}, {200, 200}, kRed);
    disabled->SetEnabled(false);
    // Active and enabled, but with alpha 0 it must leave the background untouched.
    Image* clear = Box("clear", {300, 0}, {200, 200}, Color(1, 0, 0, 0));
    Image* destroyed = Box("destroyed", {0, -600}, {200, 200}, kRed);
    engine.Destroy(destroyed->gameObject());  // gone at the end of the frame; not drawn meanwhile
    Draw();
    // The boxes lie apart, so each centre speaks for one case. No step has run since Destroy, so
    // the destroyed image can still be asked for its name and place.
    for (Image* i : {inactive, hiddenParent, disabled, clear, destroyed}) {
        SCOPED_TRACE(i->gameObject()->name());
        EXPECT_TRUE(IsBackground(i->gameObject()->GetCanvasRect().Center()));
    }
}

TEST_F(Render, ARadialFillColoursItsShareOfTheRingFromTheTop) {
    Image* timer = Box("timer", {0, 0}, {640, 640}, kGreen);
    // 64 sprite pixels over 640 units make 10 units a pixel, so the ring runs from 200 to 310
    // units from the centre.
    timer->sprite = SpriteOf(Ring(64, 20, 31));
    timer->type = Image::Type::Filled;
    timer->fillMethod = Image::FillMethod::Radial360;
    // Quarters going clockwise from the top: top right, bottom right, bottom left, top left.
    struct Case {
        float amount;
        bool clockwise;
        std::vector<bool> lit;
    };
    // Both directions start at the top: a quarter clockwise lights the top right, a quarter
    // anticlockwise the top left. Amounts 0 and 1 are the ends, where nothing or the whole ring
    // must show.
    const Case cases[] = {
        {0.25f, true, {true, false, false, false}}, {0.25f, false, {false, false, false, true}},
        {0.75f, true, {true, true, true, false}},   {0.5f, false, {false, false, true, true}},
        {0.0f, true, {false, false, false, false}}, {1.0f, true, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fill " << c.amount << (c.clockwise ? " clockwise" : " anticlockwise"));
        timer->SetFillAmount(c.amount);
        timer->fillClockwise = c.clockwise;
        Draw();
        if (c.amount == 0.25f && c.clockwise) Save("radial-quarter");
        // 25.5 lies halfway between the radii 20 and 31, which makes 255 canvas units, well away
        // from both edges.
        float ring = 25.5f / 64 * 640;  // the middle of the ring
        for (int q = 0; q < 4; ++q) {
            // The middle of each quarter, as an angle clockwise from the top, which is why x takes
            // the sine and y the cosine. For q = 0 it is 45 degrees and the point about (720,
            // 1140), top right.
            float angle = static_cast<float>(M_PI) * (0.25f + 0.5f * q);
            Vec2 p{540 + ring * std::sin(angle), 960 + ring * std::cos(angle)};
            EXPECT_EQ(Shows(p, kGreen), c.lit[q]) << "quarter " << q;
            // Checked apart from green: a pixel that is only partly covered is neither green nor
            // black and fails one of the two.
            EXPECT_EQ(IsBackground(p), !c.lit[q]) << "quarter " << q;
        }
        EXPECT_TRUE(IsBackground({540, 960}));  // the ring's hole
    }
}

TEST_F(Render, ARadialFillInProgressMeetsItsWholeQuartersWithoutASeam) {
    // A centre between pixels, as panels place their rings.
    Image* timer = Box("timer", {0.4f, 0.3f}, {640, 640}, kGreen);
    timer->sprite = SpriteOf(Ring(64, 20, 31));
    timer->type = Image::Type::Filled;
    timer->fillMethod = Image::FillMethod::Radial360;
    float ring = 25.5f / 64 * 640;
    // Each amount is some whole quarters plus a part of the next: 0.3 is one and a bit, 0.6 two,
    // 0.9 three. The two portions meet at the line probed below.
    for (float amount : {0.3f, 0.6f, 0.9f}) {
        SCOPED_TRACE(amount);
        timer->SetFillAmount(amount);
        Draw();
        // Across the line where the last whole quarter ends, pixel by pixel.
        int quarter = static_cast<int>(amount * 4);
        // For 0.3 the whole part of 0.3 * 4 = 1.2 is 1, so the angle is 90 degrees, the line
        // points right and mid is (795.4, 960.3).
        float angle = static_cast<float>(M_PI) * 0.5f * quarter;
        Vec2 along{std::sin(angle), std::cos(angle)};
        Vec2 across{along.y, -along.x};
        Vec2 mid{540.4f + ring * along.x, 960.3f + ring * along.y};
        // A step is one canvas unit, a quarter of a pixel, so the seven probes together reach the
        // pixels on both sides of the line.
        for (float k = -3; k <= 3; k += 1)
            EXPECT_TRUE(Shows({mid.x + across.x * k, mid.y + across.y * k}, kGreen)) << "step " << k;
    }
}

TEST_F(Render, TextDrawsWhereItsAlignmentPutsIt) {
    Object* o = engine.CreateObject("label");
    o->rect().sizeDelta = {900, 600};
    auto* text = o->AddComponent<Text>();
    text->text = "Hi";
    text->fontSize = 80;
    CanvasRect r = o->GetCanvasRect();
    // The halves share the middle line, so text centred on it leaves ink in both.
    CanvasRect leftHalf{r.left, r.bottom, r.width / 2, r.height},
        rightHalf{r.Center().x, r.bottom, r.width / 2, r.height};
    CanvasRect topHalf{r.left, r.Center().y, r.width, r.height / 2},
        bottomHalf{r.left, r.bottom, r.width, r.height / 2};
    struct Case {
        Text::Align align;
        bool left, right, top, bottom;
    };
    // Right and Center say nothing about top or bottom and sit at mid height, so their ink crosses
    // into both the top and the bottom half.
    const Case cases[] = {
        {Text::Align::TopLeft, true, false, true, false},
        {Text::Align::Right, false, true, true, true},
        {Text::Align::BottomRight, false, true, false, true},
        {Text::Align::Center, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        text->alignment = c.align;
        Draw();
        EXPECT_EQ(InkIn(leftHalf) > 0, c.left);
        EXPECT_EQ(InkIn(rightHalf) > 0, c.right);
        EXPECT_EQ(InkIn(topHalf) > 0, c.top);
        EXPECT_EQ(InkIn(bottomHalf) > 0, c.bottom);
    }
    // Also shows that each Draw starts from a clean picture, as the text of the last case must be
    // gone.
    text->text = "";
    Draw();
    EXPECT_EQ(InkIn(r), 0);
}

TEST_F(Render, LongTextWrapsToItsWidthAndLineBreaksStartNewLines) {
    Object* o = engine.CreateObject("label");
    o->rect().sizeDelta = {400, 800};
    auto* text = o->AddComponent<Text>();
    text->fontSize = 60;
    text->text = "a long line of words that cannot fit";
    CanvasRect r = o->GetCanvasRect();
    // From the label's right edge, at 740, to the canvas edge at 1080: ink here has run over the
    // label's width.
    CanvasRect beside{r.left + r.width, r.bottom, 1080 - (r.left + r.width), r.height};
    // The middle 200 units belong to neither upper nor lower. A single line of size 60 in the
    // centre stays within that band and leaves both empty, so ink in them means several lines.
    CanvasRect upper{r.left, r.Center().y + 100, r.width, r.height / 2 - 100};
    CanvasRect lower{r.left, r.bottom, r.width, r.height / 2 - 100};

    Draw();
    Save("text-wrapped");
    EXPECT_EQ(InkIn(beside), 0);
    EXPECT_GT(InkIn(upper), 0);
    EXPECT_GT(InkIn(lower), 0);  // four lines or more reach below the middle band

    text->wrap = false;
    Draw();
    EXPECT_GT(InkIn(beside), 0);  // one line, running over
    EXPECT_EQ(InkIn(upper), 0);

    // Wrapping is still off, so the line breaks alone must spread the text. The three empty lines
    // have to keep their height, or both words would stay in the middle band.
    text->text = "one\n\n\n\ntwo";
    Draw();
    EXPECT_GT(InkIn(upper), 0);
    EXPECT_GT(InkIn(lower), 0);
}

TEST_F(Render, ALineThatShrinksToFitStaysInsideItsRectangleAndAShortOneKeepsItsSize) {
    Object* o = engine.CreateObject("name");
    o->rect().sizeDelta = {300, 200};
    auto* text = o->AddComponent<Text>();
    text->fontSize = 60;
    text->wrap = false;
    text->shrinkToFit = true;
    text->alignment = Text::Align::Left;
    CanvasRect r = o->GetCanvasRect();
    CanvasRect beside{r.left + r.width, r.bottom, 1080 - (r.left + r.width), r.height};

    text->text = "Anastasia the Great";
    Draw();
    EXPECT_EQ(InkIn(beside), 0);
    EXPECT_GT(InkIn(r), 0);

    // Short enough for 300 units at full size. Its ink is counted with shrinking on and then off,
    // and equal counts mean the size was left alone.
    text->text = "Ana";
    Draw();
    int fitted = InkIn(r);
    text->shrinkToFit = false;
    Draw();
    EXPECT_EQ(InkIn(r), fitted);

    // A name field: the typed text and the caret after it stay in the box.
    Clear();
    // Alpha 0 keeps the frame itself out of the picture, so the ink counted below is only text and
    // caret.
    Image* frame = Box("field", {0, 0}, {300, 100}, Color(1, 1, 1, 0));
    auto* field = frame->gameObject()->AddComponent<InputField>();
    Object* label = engine.CreateObject("text", frame->gameObject());
    label->rect().Stretch();
    field->textComponent = label->AddComponent<Text>();
    field->textComponent->alignment = Text::Align::Left;
    field->textComponent->wrap = false;
    field->textComponent->shrinkToFit = true;
    field->SetText("WWWWWWWWWWWWWWWW");
    CanvasRect box = frame->gameObject()->GetCanvasRect();
    // The caret shows only in a focused field, and it comes after the last letter, so it would be
    // the first thing to leave the box.
    engine.input().ClickAt(box.Center());
    engine.Step(0.01);
    ASSERT_TRUE(field->isFocused());
    Draw();
    EXPECT_EQ(InkIn({box.left + box.width, box.bottom, 1080 - (box.left + box.width), box.height}), 0);
    EXPECT_GT(InkIn(box), 0);
}

TEST_F(Render, ButtonsShowTheirStateAndTogglesShowTheirCheckmarkOnlyWhileOn) {
    // White lets a state's colour come through unchanged, so the probe can compare with it
    // directly.
    Image* face = Box("button", {0, 300}, {400, 200}, kWhite);
    auto* button = face->gameObject()->AddComponent<Button>();
    button->pressedColor = kRed;
    button->disabledColor = kBlue;
    Vec2 at = face->gameObject()->GetCanvasRect().Center();
    Draw();
    EXPECT_TRUE(Shows(at, kWhite));
    engine.input().PointerDown(at);
    // The press changes the button's state in the step; drawing right after PointerDown would be
    // too early.
    engine.Step(0.01);
    Draw();
    EXPECT_TRUE(Shows(at, kRed));
    // Released before it is disabled, so the next state owes nothing to a press still held.
    engine.input().PointerUp(at);
    button->interactable = false;
    engine.Step(0.01);
    Draw();
    EXPECT_TRUE(Shows(at, kBlue));

    Image* box = Box("toggle", {0, -300}, {200, 200}, kWhite);
    auto* toggle = box->gameObject()->AddComponent<Toggle>();
    // Lies on the toggle's centre, so the same probe reads the box's white while it is off and the
    // checkmark's green while it is on.
    toggle->checkmark = Box("check", {0, 0}, {100, 100}, kGreen, box->gameObject());
    Vec2 check = box->gameObject()->GetCanvasRect().Center();
    Draw();
    EXPECT_TRUE(Shows(check, kWhite));
    toggle->SetIsOn(true);
    Draw();
    EXPECT_TRUE(Shows(check, kGreen));
}

TEST_F(Render, RoundedRectanglesLeaveTheCornersOutWithSoftEdges) {
    // Large and small ones are drawn differently (pieces, or one texture of their own).
    struct Case {
        const char* name;
        Vec2 size;
        float radius;
        Color color;
    };
    const Case cases[] = {
        {"large", {600, 400}, 120, kWhite},
        {"small", {160, 120}, 40, kWhite},
        {"large, half clear", {600, 400}, 120, Color(1, 1, 1, 0.5f)},
        {"small, half clear", {160, 120}, 40, Color(1, 1, 1, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Image* panel = Box("panel", {0, 0}, c.size, c.color);
        panel->cornerRadius = c.radius;
        CanvasRect r = panel->gameObject()->GetCanvasRect();
        Draw();
        if (c.color.a == 1 && c.size.x > 500) Save("rounded");
        // Half-clear white over black gives 0.5 in each channel. Pieces that overlapped would be
        // blended twice there and come out lighter.
        Color shown{c.color.a, c.color.a, c.color.a};  // over black
        // 4 units in from both edges. With radius 40 the point is 36 from the arc's centre in each
        // direction, about 51 in all, so it lies outside the arc; with 120 it is farther out
        // still.
        EXPECT_TRUE(IsBackground({r.left + 4, r.bottom + r.height - 4}));
        EXPECT_TRUE(IsBackground({r.left + r.width - 4, r.bottom + 4}));
        EXPECT_TRUE(Shows({r.left + 6, r.Center().y}, shown));
        EXPECT_TRUE(Shows({r.Center().x, r.bottom + 6}, shown));
        EXPECT_TRUE(Shows(r.Center(), shown));
        // Along the diagonal through a corner the edge passes to black in grey steps.
        int soft = 0;
        // The arc crosses the diagonal at about 0.29 of the radius: near d = 35 for 120 and near
        // 12 for 40.
        for (float d = 0; d < c.radius; d += 1) {
            SDL_Color px = At({r.left + d, r.bottom + d});
            // Grey means at least 10 levels away from black and from the full colour, so rounding
            // does not count as a soft edge. One pixel may be counted several times, as a step is
            // a quarter of a pixel; only zero or not matters.
            soft += px.r > 10 && px.r < shown.r * 255 - 10;
        }
        EXPECT_GT(soft, 0);
    }
}

TEST_F(Render, SlicedImagesKeepTheirBordersAndPreservedAspectKeepsTheShape) {
    // 30 x 30 pixels: a red frame 10 pixels wide round a green middle.
    auto tex = Solid(30, 30, kRed);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) tex->rgba[(y * 30 + x) * 4 + 1] = 255, tex->rgba[(y * 30 + x) * 4] = 0;
    auto sprite = Sprite::FromTexture(tex, 0, 0, 0, 0, {0.5f, 0.5f}, 10);  // a pixel is 10 canvas units
    // 10 sprite pixels at 10 units each make a frame 100 units wide, whatever the panel's size.
    for (float& b : sprite->border) b = 10;
    Image* panel = Box("panel", {0, 400}, {800, 400}, kWhite);
    panel->sprite = sprite;
    // Stretched as a whole, the sprite would be 800 / 30 units a pixel and its side frame about
    // 267 wide, so the probe at 150 would read red and not green.
    panel->type = Image::Type::Sliced;
    CanvasRect r = panel->gameObject()->GetCanvasRect();
    Draw();
    Save("sliced");
    EXPECT_TRUE(Shows({r.left + 50, r.Center().y}, kRed));     // the frame keeps its 100 units
    EXPECT_TRUE(Shows({r.left + 150, r.Center().y}, kGreen));  // the middle stretches
    EXPECT_TRUE(Shows({r.Center().x, r.bottom + 50}, kRed));
    EXPECT_TRUE(Shows({r.Center().x, r.bottom + r.height - 150}, kGreen));

    Image* wide = Box("wide", {0, -500}, {400, 400}, kWhite);
    // Twice as wide as high in a square box. Filling the box it reaches 200 above the centre; with
    // its shape kept it is 400 x 200 and reaches only 100, which is what 150 and 80 tell apart.
    wide->sprite = SpriteOf(Solid(40, 20, kBlue));
    Vec2 c = wide->gameObject()->GetCanvasRect().Center();
    Draw();
    EXPECT_TRUE(Shows({c.x, c.y + 150}, kBlue));
    wide->preserveAspect = true;
    Draw();
    EXPECT_TRUE(IsBackground({c.x, c.y + 150}));
    EXPECT_TRUE(Shows({c.x, c.y + 80}, kBlue));
    EXPECT_TRUE(Shows({c.x + 190, c.y}, kBlue));
}

TEST_F(Render, ASlicedImageLeavesNoSeamBetweenItsPieces) {
    // Canvas units per sprite pixel a little over 4: on this quarter-size
    // picture a border is a little over its sprite's size in pixels, where each
    // piece once snapped to the sprite's size on its own, a row short of the next.
    Image* panel = Box("panel", {0, 0}, {400, 200}, kWhite);
    panel->type = Image::Type::Sliced;
    // 48 combinations of scale, position and height, as whether two pieces meet depends on how
    // their edges round to pixels.
    for (float unitsPerPixel : {4.1f, 4.2f, 4.4f})
        for (float y : {0.0f, 1.0f, 2.0f, 3.0f})
            for (float height : {130.0f, 131.0f, 133.0f, 142.0f}) {
                SCOPED_TRACE(testing::Message() << unitsPerPixel << " units a pixel, y " << y << ", height " << height);
                // All red, so anything else inside the panel is a gap. At 4.1 units a pixel the
                // 10-pixel border is 41 units, or 10.25 picture pixels.
                panel->sprite = Sprite::FromTexture(Solid(30, 30, kRed), 0, 0, 0, 0, {0.5f, 0.5f}, 100 / unitsPerPixel);
                for (float& b : panel->sprite->border) b = 10;
                panel->gameObject()->rect().anchoredPosition = {1.5f, y};
                panel->gameObject()->rect().sizeDelta = {height * 2 + 3, height};
                CanvasRect r = panel->gameObject()->GetCanvasRect();
                Draw();
                int gaps = 0;
                // Three columns, one each through the left, middle and right pieces, walked in
                // steps finer than a pixel so that no row is skipped.
                for (float cy = r.bottom + 8; cy < r.bottom + r.height - 8; cy += 1)
                    for (float cx : {r.left + 20, r.Center().x, r.left + r.width - 20})
                        if (!Shows({cx, cy}, kRed)) ++gaps;
                EXPECT_EQ(gaps, 0);
            }
}

TEST_F(Render, RotationTurnsTheDrawingAndItsChildrenAroundThePivot) {
    Image* bar = Box("bar", {0, 0}, {600, 60}, kRed);
    Box("tip", {260, 0}, {40, 40}, kGreen, bar->gameObject());
    bar->rect().rotation = 90;  // counter-clockwise: the tip ends up on top
    Draw();
    Save("rotated");
    EXPECT_TRUE(Shows({540, 960 + 150}, kRed));
    // Inside the bar before the turn, so ink here would mean it was drawn unturned.
    EXPECT_TRUE(IsBackground({540 + 150, 960}));
    EXPECT_TRUE(Shows({540, 960 + 260}, kGreen));
}

TEST_F(Render, CodePixelsFollowTheirVersionAndBadOnesDrawNothing) {
    testing_support::LogCapture log;
    auto tex = Solid(2, 2, kRed);
    Image* image = Box("pixels", {0, 0}, {200, 200}, kWhite);
    image->sprite = SpriteOf(tex);
    Draw();
    EXPECT_TRUE(Shows({540, 960}, kRed));
    tex->rgba = Solid(2, 2, kBlue)->rgba;
    // The texture object stays the same, so the version is what tells the renderer that its copy
    // of the pixels is old.
    ++tex->version;
    Draw();
    EXPECT_TRUE(Shows({540, 960}, kBlue));

    auto bad = std::make_shared<Texture>();
    bad->width = 1000;
    bad->height = 1000;
    // A size of 1000 x 1000 needs 4,000,000 bytes and there are 16; drawing by the size would read
    // far past the end.
    bad->rgba.assign(16, 255);  // far fewer pixels than its size says
    image->sprite = SpriteOf(bad);
    Draw();
    EXPECT_TRUE(IsBackground({540, 960}));
    // The log has been captured from the start, so this also says that the good texture and its
    // change logged nothing.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(Render, SvgFilesAreRasterisedAtTheSizeTheyAreDrawn) {
    testing_support::LogCapture log;
    SpriteRef fox = Resources::LoadSprite("avatars/fox");
    // Asserted, as everything after it follows the pointer.
    ASSERT_TRUE(fox);
    sdl::TextureCache cache(screen->renderer().renderer());
    int w = 0, h = 0;
    ASSERT_TRUE(cache.Measure(fox->texture, w, h));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(fox->texture->width, 256);
    EXPECT_EQ(cache.Get(fox->texture, 1).width, 256);
    // The second argument scales the picture's own size: 256 * 2.5 = 640 here, and 256 * 0.25 = 64
    // below.
    EXPECT_EQ(cache.Get(fox->texture, 2.5f).width, 640);
    EXPECT_EQ(cache.Get(fox->texture, 0.25f).width, 64);

    Image* missing = Box("missing", {0, 0}, {200, 200}, kWhite);
    missing->sprite = Sprite::FromFile("gone", Resources::Path("avatars/no-such-picture.svg"));
    // Drawn twice so that the failed load must be remembered and not tried and logged again.
    Draw();
    Draw();
    EXPECT_TRUE(IsBackground({540, 960}));
    EXPECT_EQ(log.lines().size(), 1u);  // said once, not every frame
}

TEST_F(Render, AFocusedFieldShowsACaretAfterItsText) {
    Image* frame = Box("field", {0, 0}, {800, 160}, Color(1, 1, 1, 0));
    auto* field = frame->gameObject()->AddComponent<InputField>();
    Object* label = engine.CreateObject("text", frame->gameObject());
    label->rect().Stretch();
    field->textComponent = label->AddComponent<Text>();
    field->textComponent->alignment = Text::Align::Left;
    field->SetText("ab");
    CanvasRect r = frame->gameObject()->GetCanvasRect();
    Draw();
    // The first pixel column after the text, in picture pixels and not canvas units. The frame is
    // clear, so only the text counts.
    int textEnd = InkRight(r);
    EXPECT_GT(textEnd, 0);

    engine.input().ClickAt(r.Center());
    engine.Step(0.01);
    ASSERT_TRUE(field->isFocused());
    Draw();
    Save("caret");
    EXPECT_GT(InkRight(r), textEnd);
    // 8 picture pixels are 32 canvas units, while the field goes on far beyond that.
    EXPECT_LT(InkRight(r), textEnd + 8);  // just after the text, not at the far end
    // Return ends the editing: the caret goes, the text stays, and the rightmost ink is back where
    // it was.
    engine.input().KeyDown(Key::Return);
    engine.Step(0.01);
    Draw();
    EXPECT_EQ(InkRight(r), textEnd);
}

// A masked field draws a dot per character, caret included, whatever it holds,
// until it is shown in clear.
TEST_F(Render, AMaskedFieldDrawsDotsAndItsCaretAfterThem) {
    Image* frame = Box("field", {0, 0}, {800, 160}, Color(1, 1, 1, 0));
    auto* field = frame->gameObject()->AddComponent<InputField>();
    Object* label = engine.CreateObject("text", frame->gameObject());
    label->rect().Stretch();
    field->textComponent = label->AddComponent<Text>();
    field->textComponent->alignment = Text::Align::Left;
    CanvasRect r = frame->gameObject()->GetCanvasRect();
    auto inkOf = [&](const std::string& text, bool masked) {
        field->SetMasked(masked);
        field->SetText(text);
        Draw();
        return std::pair{InkIn(r), InkRight(r)};
    };
    const auto dots = inkOf("\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2", false);
    EXPECT_EQ(inkOf("WMWM", true), dots);
    EXPECT_EQ(inkOf("\xc3\x85\xc3\x84"
                    "ab",
                    true),
              dots);  // a dot per character, not per byte
    EXPECT_NE(inkOf("WMWM", false), dots);
    EXPECT_EQ(field->text(), "WMWM");

    field->SetMasked(true);
    engine.input().ClickAt(r.Center());
    engine.Step(0.01);
    ASSERT_TRUE(field->isFocused());
    Draw();
    EXPECT_GT(InkRight(r), dots.second);
    EXPECT_LT(InkRight(r), dots.second + 8);
}

// A line longer than its field shows its end, up to the caret, and nothing
// past the field's edges.
TEST_F(Render, AFieldTooNarrowForItsTextShowsItsEndInsideItsEdges) {
    Image* frame = Box("field", {0, 0}, {400, 160}, Color(1, 1, 1, 0));
    auto* field = frame->gameObject()->AddComponent<InputField>();
    Object* label = engine.CreateObject("text", frame->gameObject());
    label->rect().Stretch();
    field->textComponent = label->AddComponent<Text>();
    field->textComponent->alignment = Text::Align::Left;
    field->textComponent->wrap = false;
    field->textComponent->fontSize = 60;
    field->SetText(std::string(40, 'W') + "i");
    CanvasRect r = frame->gameObject()->GetCanvasRect();
    CanvasRect wide{0, r.bottom, 1080, r.height};
    engine.input().ClickAt(r.Center());
    engine.Step(0.01);
    ASSERT_TRUE(field->isFocused());
    Draw();
    Save("long-field");
    const auto& box = screen->renderer().letterbox();
    EXPECT_GE(InkRight(wide), static_cast<int>(box.ToOutput({r.left + r.width * 0.8f, 0}).x)) << "the end shows";
    EXPECT_LE(InkRight(wide), static_cast<int>(box.ToOutput({r.left + r.width, 0}).x) + 1);
    EXPECT_EQ(InkIn({0, r.bottom, r.left - 2, r.height}), 0) << "nothing left of the field";
}

// An emoji the text font has no glyph for comes in colour from the emoji font,
// in line with the text around it.
TEST_F(Render, AnEmojiIsDrawnInColourBesideItsText) {
    if (sdl::EmojiText::FontPath().empty()) GTEST_SKIP() << "no colour emoji font (fonts-noto-color-emoji)";
    Object* o = engine.CreateObject("label");
    o->rect().sizeDelta = {900, 300};
    auto* text = o->AddComponent<Text>();
    text->fontSize = 120;
    text->alignment = Text::Align::Left;
    text->text = "ok \xF0\x9F\x91\x8D";
    Draw();
    Save("emoji");
    CanvasRect r = o->GetCanvasRect();
    int yellow = 0, white = 0;
    ForInk(r, [&](int x, int y) {
        SDL_Color c = screen->Pixel(x, y);
        if (c.r > 200 && c.g > 150 && c.b < 90) ++yellow;
        if (c.r > 240 && c.g > 240 && c.b > 240) ++white;
    });
    EXPECT_GT(yellow, 50) << "the thumb in its own colour";
    EXPECT_GT(white, 50) << "the text in the label's colour";
}
