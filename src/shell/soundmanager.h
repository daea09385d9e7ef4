#pragma once

#include "platform/core/Component.h"
#include "platform/ui/AudioClip.h"

namespace engine {
class AudioSource;
class Text;
}  // namespace engine

namespace crossrace {

// The menu's background music and click sound, the player's music and sound
// switches, and the local win/loss statistics.
//
// Preferences: "music" and "sound" ("on"/"off", unset is on); "win" and
// "loss" (integers, offline matches) and "date" (text) are written by the
// ranking screen; online ones are added from the web service.
class soundmanager : public engine::Component {
public:
    engine::AudioSource* BG_source = nullptr;
    engine::AudioClipRef BG_sound;
    engine::AudioSource* Button_source = nullptr;
    engine::AudioClipRef button_sound;
    bool sound = true;  // click sounds allowed; follows the store every frame
    engine::Text* win = nullptr;
    engine::Text* loss = nullptr;
    engine::Text* total = nullptr;
    engine::Text* datetex = nullptr;
    // Online matches as the web service counts them for the signed-in player.
    int onlineWins = 0;
    int onlineLosses = 0;

    void play_bg_music();
    void stop_bg_music();
    void sound_on();
    void sound_off();
    void play_button_sound();
    // Deletes every stored preference, the login too.
    void clear();

protected:
    void Awake() override;
    void Update() override { Refresh(); }

private:
    void Refresh();
};

}  // namespace crossrace
