/*
 * Play records the place and start time, and Update derives the whole pose from the time elapsed
 * since then, so skipped frames do not change the path. Update does nothing until Play has run and
 * again once the duration is over.
 */
#include "hud/WinnerCelebration.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Image.h"

namespace crossrace {

void WinnerCelebration::Play(engine::Object* winnerCard, engine::Vec2 crownAt) {
    if (!crown || !winnerCard) return;
    _crownAt = crownAt;
    _start = engine::Time::time;
    _playing = true;
    crown->SetActive(true);
    for (auto* s : sparks) s->SetActive(true);
    if (audioSource && clip) audioSource->PlayOneShot(clip);
    // Sets the pose for t = 0 at once, with the crown 220 above its place.
    Update();
}

void WinnerCelebration::Update() {
    if (!_playing || !crown) return;
    float t = static_cast<float>(engine::Time::time - _start);
    float p = std::clamp(t / seconds, 0.0f, 1.0f);
    // The crown falls in from above over the first third and bounces to rest.
    float fall = std::clamp(t / 0.35f, 0.0f, 1.0f);
    // The sine is 0 at t = 0.35, so the bounce joins the fall without a jump; the exponential
    // damps it.
    float bounce = fall < 1 ? 0 : std::fabs(std::sin((t - 0.35f) * 9.0f)) * std::exp(-(t - 0.35f) * 5.0f) * 30;
    // Squaring slows the crown towards landing: at fall 0.5 only 55 of the 220 remain.
    crown->rect().anchoredPosition = {_crownAt.x, _crownAt.y + (1 - fall) * (1 - fall) * 220 + bounce};
    float grow = 0.6f + 0.4f * fall;
    crown->rect().localScale = {grow, grow, 1};
    crown->rect().rotation = (1 - p) * 14 * std::sin(t * 12);
    // Sparks burst from the crown once it lands and fade out.
    float burst = std::clamp((t - 0.3f) / (seconds - 0.3f), 0.0f, 1.0f);
    for (std::size_t i = 0; i < sparks.size(); ++i) {
        float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(sparks.size()) + 0.3f;
        // Fast at first, then slowing: 40 at burst 0, 167.5 at 0.5, 210 at 1.
        float reach = 40 + 170 * (1 - (1 - burst) * (1 - burst));
        auto& r = sparks[i]->rect();
        r.anchoredPosition = {_crownAt.x + std::cos(angle) * reach, _crownAt.y + std::sin(angle) * reach};
        float s = burst <= 0 ? 0 : 1 - burst;
        r.localScale = {s, s, 1};
        r.rotation = burst * 180;
        sparks[i]->SetActive(burst > 0 && burst < 1);
    }
    // The crown stays visible at rest; only the motion ends.
    if (p >= 1) {
        _playing = false;
        crown->rect().rotation = 0;
    }
}

}  // namespace crossrace
