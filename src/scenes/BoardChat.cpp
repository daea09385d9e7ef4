#include <string>

#include "hud/MatchChat.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "scenes/BoardSceneParts.h"
#include "scenes/Ui.h"

namespace crossrace::scenes::boardscene {

using namespace engine;

namespace {
constexpr int kMessageLimit = 60;  // characters
constexpr Vec2 kPhraseSize{290, 64};
constexpr float kGap = 14;
}  // namespace

MatchChat* BuildChat(Object* canvas, Object* hint) {
    auto* chat = ui::Node(canvas, "MatchChat", {0, 0}, {1, 1})->AddComponent<MatchChat>();
    chat->replaces = hint;

    // Along the bottom edge, where the keys' hint stands in a match on one device.
    Object* row = ui::Node(canvas, "ChatRow", {0, -898}, {1040, 84});
    chat->chatRow = row;
    InputField* field = ui::TextField(row, "Message", "Say something\xE2\x80\xA6", {-50, 0}, {920, 76}, 30);
    field->characterLimit = kMessageLimit;
    chat->field = field;
    ui::IconButton(row, "PhrasesButton", "ui/icon_chat", "\xE2\x80\xA6", {478, 0}, 80,
                   [chat] { chat->TogglePhrases(); });

    // The quick phrases open above the row's end, two to a line.
    const auto& phrases = MatchChat::Phrases();
    int rows = static_cast<int>(phrases.size() + 1) / 2;
    Vec2 size{2 * kPhraseSize.x + 3 * kGap, rows * kPhraseSize.y + (rows + 1) * kGap};
    // Darker than the panels it opens over, so that it stands out from them.
    Image* list =
        ui::Panel(row, "Phrases", {520 - size.x / 2, 42 + kGap + size.y / 2}, size, ui::Style::background, 26);
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        int r = static_cast<int>(i) / 2, c = static_cast<int>(i) % 2;
        Vec2 pos{(c == 0 ? -1 : 1) * (kPhraseSize.x + kGap) / 2,
                 size.y / 2 - kGap - kPhraseSize.y / 2 - r * (kPhraseSize.y + kGap)};
        const std::string& phrase = phrases[i];
        Button* button = ui::TextButton(
            list->gameObject(), "Phrase " + std::to_string(i + 1), phrase, pos, kPhraseSize,
            [chat, phrase] { chat->SendPhrase(phrase); }, ui::Style::panelLight, 30);
        ui::ButtonLabel(button)->color = ui::Style::text;
    }
    list->gameObject()->SetActive(false);
    chat->phrases = list->gameObject();

    row->SetActive(false);
    return chat;
}

}  // namespace crossrace::scenes::boardscene
