#include "shell/soundmanager.h"

#include <string>

#include "platform/prefs/Preferences.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Text.h"

namespace crossrace {

using engine::Preferences;

void soundmanager::Awake() {
    // A click in the first frame comes before the first Update.
    Refresh();
    if (Preferences::GetString("music") != "off") play_bg_music();
}

void soundmanager::play_bg_music() {
    if (BG_source) {
        BG_source->clip = BG_sound;
        // The source takes its looping when it starts playing.
        BG_source->loop = true;
        BG_source->Play();
    }
    // Written even without a source, so the choice holds for the next Awake.
    Preferences::SetString("music", "on");
}

void soundmanager::stop_bg_music() {
    if (BG_source) {
        BG_source->Stop();
        BG_source->loop = false;
    }
    Preferences::SetString("music", "off");
}

void soundmanager::sound_on() { Preferences::SetString("sound", "on"); }

void soundmanager::sound_off() { Preferences::SetString("sound", "off"); }

void soundmanager::play_button_sound() {
    // Uses the flag from the last Refresh, so a changed switch takes effect with the next one.
    if (sound && Button_source) Button_source->PlayOneShot(button_sound);
}

void soundmanager::clear() { Preferences::DeleteAll(); }

void soundmanager::Refresh() {
    sound = Preferences::GetString("sound") != "off";
    long long wins = static_cast<long long>(Preferences::GetInt("win")) + onlineWins;
    long long losses = static_cast<long long>(Preferences::GetInt("loss")) + onlineLosses;
    if (datetex) datetex->text = Preferences::GetString("date");
    if (win) win->text = std::to_string(wins);
    if (loss) loss->text = std::to_string(losses);
    if (total) total->text = std::to_string(wins + losses);
}

}  // namespace crossrace
