// The CPU time of one frame of the board scene: the engine's update and the
// drawing with the software renderer (the 1080 x 1920 canvas drawn into a
// 540 x 960 target), beside the same frame without drawing and beside one
// clear of the target, measured in the same run. Without the board scene a
// synthetic one of its size stands in. Each runs five times: a frame's time
// is mostly memory traffic, which other work on the machine disturbs.
//
// CROSSRACE_BENCH_PICTURE=file.png writes a picture of the benched frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/sdl/Offscreen.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "scenes/SceneNames.h"

using namespace engine;

namespace {
// Empties a radial timer over 15 s, again and again, as a turn timer does.
class Countdown : public Component {
public:
    Image* fill = nullptr;

protected:
    void Update() override {
        float next = fill->fillAmount() - Time::deltaTime / 15;
        fill->SetFillAmount(next <= 0 ? 1 : next);
    }
};

Object* Node(Engine& e, Object* parent, const char* name, Vec2 pos, Vec2 size) {
    Object* o = e.CreateObject(name, parent);
    o->rect().anchoredPosition = pos;
    o->rect().sizeDelta = size;
    return o;
}

Image* Rect(Engine& e, Object* parent, const char* name, Vec2 pos, Vec2 size, Color c, float radius = 0) {
    auto* image = Node(e, parent, name, pos, size)->AddComponent<Image>();
    image->color = c;
    image->cornerRadius = radius;
    return image;
}

Text* Label(Engine& e, Object* parent, const char* name, const std::string& s, Vec2 pos, Vec2 size,
            float font) {
    auto* text = Node(e, parent, name, pos, size)->AddComponent<Text>();
    text->text = s;
    text->fontSize = font;
    return text;
}

SpriteRef RingSprite() {
    auto tex = std::make_shared<Texture>();
    const int n = 128;
    tex->width = tex->height = n;
    tex->rgba.resize(n * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f);
            tex->rgba[(y * n + x) * 4 + 3] =
                static_cast<std::uint8_t>(255 * Clamp01(std::fmin(d - 52, 63 - d)));
        }
    return Sprite::FromTexture(tex, 0, 0, 0, 0, {0.5f, 0.5f}, 100);
}

// About the board scene's size: 225 cells, 16 pawns (four of them pulsing, as
// the pawns that may move do), four player panels with texts, the radial
// timer of the seat that has the turn, and the dice button.
void BuildSyntheticBoard(Engine& e) {
    Object* root = e.CreateObject("Canvas");
    root->rect().Stretch();
    Rect(e, root, "Background", {0, 0}, {1080, 1920}, Color::Hex(0x14213d));
    Image* board = Rect(e, root, "Board", {0, 0}, {1040, 1040}, Color::Hex(0x1f3358), 24);
    const Color home[4] = {Color::Hex(0xe63946), Color::Hex(0x2a9d8f), Color::Hex(0xf4a261),
                           Color::Hex(0x457b9d)};
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 15; ++col) {
            bool arm = (row >= 6 && row <= 8) || (col >= 6 && col <= 8);
            Color c = arm ? Color::Hex(0xf5f5f5) : home[(row < 6 ? 0 : 2) + (col < 6 ? 0 : 1)];
            Rect(e, board->gameObject(), "Cell", {(col - 7) * 66.0f, (row - 7) * 66.0f}, {62, 62}, c, 8);
        }
    SpriteRef avatar = Resources::LoadSprite("avatars/fox");
    for (int i = 0; i < 16; ++i) {
        Image* pawn = Rect(e, board->gameObject(), "Pawn", {(i % 4 - 1.5f) * 132.0f, (i / 4 - 1.5f) * 132.0f},
                           {56, 56}, Color::White());
        pawn->sprite = avatar;
        pawn->preserveAspect = true;
        if (i % 4 == 0) tween::Scale(pawn->gameObject(), {1.2f, 1.2f, 1}, 0.4).SetLoops(-1, LoopType::Yoyo);
    }
    SpriteRef ring = RingSprite();
    for (int p = 0; p < 4; ++p) {
        Vec2 pos{p % 2 ? 280.0f : -280.0f, p < 2 ? 700.0f : -700.0f};
        Image* panel = Rect(e, root, "Panel", pos, {480, 220}, Color::Hex(0x2b4675), 28);
        Object* po = panel->gameObject();
        Image* face = Rect(e, po, "Avatar", {-150, 0}, {150, 150}, Color::White());
        face->sprite = avatar;
        Image* timer = Rect(e, po, "Timer", {-150, 0}, {176, 176}, home[p]);
        timer->sprite = ring;
        timer->type = Image::Type::Filled;
        po->AddComponent<Countdown>()->fill = timer;
        // Only the seat whose turn it is shows its timer.
        timer->gameObject()->SetActive(p == 0);
        Label(e, po, "Name", "Player " + std::to_string(p + 1), {80, 40}, {300, 60}, 40)->bold = true;
        Label(e, po, "Score", "Score " + std::to_string(p * 37), {80, -40}, {300, 60}, 34);
    }
    Image* dice = Rect(e, root, "Dice", {0, -900}, {360, 100}, Color::Hex(0xfca311), 50);
    dice->gameObject()->AddComponent<Button>();
    Label(e, dice->gameObject(), "Label", "Roll", {0, 0}, {360, 100}, 44)->bold = true;
}

struct Board {
    Engine engine;
    const char* what;
    Board() {
        Log::SetStderr(false);
        crossrace::scenes::RegisterAllScenes();
        if (Engine::HasScene(crossrace::scenes::kOfflinePlay)) {
            engine.LoadSceneNow(crossrace::scenes::kStart);
            engine.LoadSceneNow(crossrace::scenes::kOfflinePlay);
            what = "offlineplay";
        } else {
            BuildSyntheticBoard(engine);
            what = "synthetic board";
        }
        engine.Advance(1);  // past the first frames' set-up
    }
};
}  // namespace

static void BM_Frame_UpdateOnly(benchmark::State& state) {
    Board board;
    for (auto _ : state) board.engine.Step(1.0 / 60.0);
    state.SetLabel(std::string(board.what) + ", the reference");
}
BENCHMARK(BM_Frame_UpdateOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_Reference_ClearTarget(benchmark::State& state) {
    // What one pass over every pixel of the target costs on this machine.
    sdl::Offscreen screen(540, 960);
    SDL_Renderer* r = screen.renderer().renderer();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 20, 33, 61, 255);
        SDL_RenderClear(r);
        SDL_RenderFlush(r);
    }
}
BENCHMARK(BM_Reference_ClearTarget)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

static void BM_Frame_UpdateAndDraw(benchmark::State& state) {
    Board board;
    sdl::Offscreen screen(540, 960);
    if (!screen.ok()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    screen.Draw(board.engine);  // load the pictures and fonts once
    for (auto _ : state) {
        board.engine.Step(1.0 / 60.0);
        screen.Draw(board.engine);
    }
    state.SetLabel(board.what);
    if (const char* file = std::getenv("CROSSRACE_BENCH_PICTURE"); file && *file) screen.SavePng(file);
}
BENCHMARK(BM_Frame_UpdateAndDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
