#include "shell/LoginController.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/text/Utf8.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/LocalIdentity.h"
#include "state/AppConstants.h"

namespace crossrace {

using engine::Preferences;

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

void LoginController::Awake() {
    if (messageText) messageText->text.clear();
    if (!nameField) return;
    // A name kept from before shows again, ready to confirm.
    nameField->SetText(Preferences::GetString(AppConstants::PlayerName));
    // The field takes no more than a name may have.
    nameField->characterLimit = static_cast<int>(MaxNameLength);
    // A message about the name goes once the name is fine.
    nameField->onValueChanged += [this](const std::string& text) {
        if (messageText && !messageText->text.empty() && NameProblem(TrimName(text)).empty()) messageText->text.clear();
    };
    nameField->onSubmit += [this](const std::string&) { OnClick_Play(); };
    // Typing goes into the field from the start.
    gameObject()->engine().input().Focus(nameField);
}

std::string LoginController::TrimName(const std::string& typed) {
    std::size_t begin = 0, end = typed.size();
    while (begin < end && IsSpace(typed[begin])) ++begin;
    while (end > begin && IsSpace(typed[end - 1])) --end;
    return typed.substr(begin, end - begin);
}

std::string LoginController::NameProblem(const std::string& name) {
    if (name.empty()) return EmptyNameMessage;
    if (engine::text::Length(name) > MaxNameLength) return LongNameMessage;
    return {};
}

void LoginController::OnClick_Play() {
    if (!nameField) return;
    std::string name = TrimName(nameField->text());
    std::string problem = NameProblem(name);
    if (messageText) messageText->text = problem;
    if (!problem.empty()) {
        gameObject()->engine().input().Focus(nameField);  // to mend it
        return;
    }

    Preferences::SetString(AppConstants::PlayerName, name);
    // Made once: later logins keep the id the player already has.
    if (Preferences::GetString(kLocalPlayerIdKey).empty())
        Preferences::SetString(kLocalPlayerIdKey, NewLocalPlayerId());
    Preferences::SetString("login", "yes");
    ApplyStoredIdentity();
    gameObject()->engine().LoadScene("menu");
}

}  // namespace crossrace
