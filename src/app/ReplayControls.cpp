/*
 * Lets the player pause a replay, step through it and change its speed, and turns each real frame
 * into an amount of game time. Buttons and keys call the same three methods, which only change the
 * state and redraw the labels. GameTime, asked with the length of a real frame, reads that state
 * and ends a step when its goal is reached. A step has two stages: first up to a count of applied
 * actions, then up to a moment in game time.
 */
#include "app/ReplayControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "match/MatchReplay.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scenes/Ui.h"

namespace crossrace::app {

namespace ui = crossrace::scenes::ui;

void ReplayControls::Awake() { instance = this; }

void ReplayControls::OnDestroy() {
    // Clears the pointer only if it is still this object's, so a newer component that has already
    // awoken stays registered.
    if (instance == this) instance = nullptr;
}

void ReplayControls::Start() {
    engine::Object* bar = gameObject();
    ui::Panel(bar, "Bar", {0, 0}, {1040, 104}, ui::Style::panel, 24);
    status_ = ui::Label(bar, "Status", "", {-330, 0}, {360, 80}, 30, ui::Style::muted);
    why_ = ui::Label(bar, "Why", "", {0, -80}, {1040, 56}, 26, ui::Style::danger);
    auto* pause = ui::TextButton(bar, "Pause", "Pause", {-60, 0}, {170, 80}, [this] { TogglePause(); },
                                 ui::Style::accent, 32);
    pauseLabel_ = ui::ButtonLabel(pause);
    ui::TextButton(bar, "Step", "Step", {130, 0}, {170, 80}, [this] { Step(); }, ui::Style::panelLight, 32);
    const char* names[3] = {"1x", "4x", "16x"};
    // The buttons are centred at x 290, 390 and 490. Each callback copies i, because the loop
    // variable is gone by the time of a click.
    for (int i = 0; i < 3; ++i)
        speedLabels_[i] = ui::ButtonLabel(ui::TextButton(bar, std::string("Speed ") + names[i], names[i],
                                                         {290.0f + 100.0f * static_cast<float>(i), 0}, {90, 80},
                                                         [this, i] { SetSpeed(i); }, ui::Style::panelLight, 30));
    // The board's key hint is for a match one plays.
    if (engine::Object* canvas = bar->parent())
        if (engine::Object* hint = canvas->Find("Hint"))
            if (auto* text = hint->GetComponent<engine::Text>())
                text->text = "Space pauses \xC2\xB7 Right steps \xC2\xB7 Up/Down or 1-3: speed \xC2\xB7 Esc leaves";
    Refresh();
}

// Also drops a step in progress. Step leaves paused_ true, so Space during a step goes over to
// normal play instead of stopping.
void ReplayControls::TogglePause() {
    paused_ = !paused_;
    stepUntilApplied_ = -1;
    stepUntilTime_ = -1;
    Refresh();
}

void ReplayControls::Step() {
    if (!replay || replay->state() != MatchReplay::State::Playing) return;
    paused_ = true;
    // With 12 actions applied the goal is 13. A second Step before that one is reached sets the
    // same goal again.
    stepUntilApplied_ = static_cast<long>(replay->applied()) + 1;
    stepUntilTime_ = -1;
    Refresh();
}

void ReplayControls::SetSpeed(int index) {
    // The clamp lets Up at 16x and Down at 1x ask for index 3 or -1 without effect.
    speed_ = std::clamp(index, 0, 2);
    Refresh();
}

double ReplayControls::GameTime(double realSeconds) {
    // A real frame of 0.016 s at 4x is worth 0.064 s of game time; the steps below can only
    // shorten that.
    double dt = realSeconds * kSpeeds[speed_];
    if (stepUntilApplied_ >= 0 && replay) {
        // One step: to the next line, then on until just before the one after it.
        if (static_cast<long>(replay->applied()) >= stepUntilApplied_) {
            // The action is applied, so the second stage begins. With the next one due at 42.00
            // the step runs on to 41.95; with none left it runs 3 more seconds, to show what
            // follows.
            double next = replay->NextDue();
            stepUntilTime_ = std::isfinite(next) ? next - 0.05 : engine::Time::time + 3;
            stepUntilApplied_ = -1;
        } else {
            // Goes no further than a millisecond past the due time, so the clock passes it without
            // running far into what follows. With 0.02 s left and a frame worth 0.064 s, this
            // plays 0.021 s.
            return std::min(dt, std::max(0.0, replay->NextDue() - engine::Time::time) + 1e-3);
        }
    }
    if (stepUntilTime_ >= 0) {
        double left = stepUntilTime_ - engine::Time::time;
        // Also true at once when the next action is due within 0.05 s, so such a step ends on the
        // action itself. paused_ is still true, so later frames play nothing.
        if (left <= 0) {
            stepUntilTime_ = -1;
            return 0;
        }
        return std::min(dt, left);
    }
    return paused_ ? 0 : dt;
}

void ReplayControls::Update() {
    auto& input = gameObject()->engine().input();
    if (input.GetKeyDown(engine::Key::Space)) TogglePause();
    if (input.GetKeyDown(engine::Key::Right)) Step();
    if (input.GetKeyDown(engine::Key::Up)) SetSpeed(speed_ + 1);
    if (input.GetKeyDown(engine::Key::Down)) SetSpeed(speed_ - 1);
    const engine::Key keys[3] = {engine::Key::Num1, engine::Key::Num2, engine::Key::Num3};
    for (int i = 0; i < 3; ++i)
        if (input.GetKeyDown(keys[i])) SetSpeed(i);
    // The count of applied actions changes without any key or click, so the labels are redrawn in
    // every frame.
    Refresh();
}

void ReplayControls::Refresh() {
    // The labels exist only after Start. A control used before that still changes the state, and
    // the Refresh at the end of Start shows it.
    if (!status_) return;
    char state[64] = "Replay";
    if (replay && replay->state() == MatchReplay::State::Done)
        std::snprintf(state, sizeof state, "Replay played");
    else if (replay && replay->state() == MatchReplay::State::DoesNotFit)
        std::snprintf(state, sizeof state, "Replay stopped");
    else if (replay)
        std::snprintf(state, sizeof state, "Replay %zu/%zu", replay->applied(), replay->record().actions.size());
    status_->text = state;
    if (why_) {
        // A message without a line break is shown whole, since find then gives npos and substr
        // takes everything.
        bool stopped = replay && replay->state() == MatchReplay::State::DoesNotFit;
        // The first line: which line of the record and why.
        why_->text = stopped ? replay->message().substr(0, replay->message().find('\n')) : "";
        why_->gameObject()->SetActive(stopped);
    }
    if (pauseLabel_) pauseLabel_->text = paused_ ? "Play" : "Pause";
    for (int i = 0; i < 3; ++i)
        if (speedLabels_[i]) speedLabels_[i]->color = i == speed_ ? ui::Style::accent : ui::Style::text;
}

}  // namespace crossrace::app
