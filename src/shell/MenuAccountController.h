#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The menu's account line: the balance of a signed-in player (asked of the
// web service each time the menu opens) or that the player plays offline,
// and the button that signs out, or leads to the login to sign in.
class MenuAccountController : public engine::Component {
public:
    static constexpr const char* SignOutLabel = "Sign out";
    static constexpr const char* SignInLabel = "Sign in";
    static constexpr const char* OfflineText = "Playing offline";
    static constexpr const char* UnreachableText = "Server not reachable";
    static constexpr const char* TokenRefusedText = "Sign in again to play online";

    engine::Text* balanceText = nullptr;
    engine::Text* accountLabel = nullptr;
    // Asks a guest first: signing out throws the account and its coins away.
    engine::Object* guestWarning = nullptr;
    engine::Text* guestWarningText = nullptr;

    void OnClick_Account();
    // The guest's choice in the warning.
    void OnClick_SignOutAnyway();

    static std::string GuestWarning(std::optional<std::uint64_t> balance);

protected:
    void Awake() override;

private:
    engine::Routine I_GetBalance();
    engine::Routine I_GetStats();  // the online matches into the menu's statistics
    void SignOutToLogin();
    std::optional<std::uint64_t> balance_;
};

}  // namespace crossrace
