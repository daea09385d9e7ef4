#include "shell/loginvalidation.h"

#include "platform/backend/Backend.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "shell/LocalIdentity.h"
#include "shell/TokenKeeper.h"
#include "webapi/WebApi.h"

namespace crossrace {

void loginvalidation::Awake() {
    engine::Screen::sleepTimeout = engine::Screen::NeverSleep;
    ApplyStoredIdentity();
    WebApi::ApplyConfiguredUrl();
    TokenKeeper::Ensure(gameObject()->engine());
    bool loggedIn = engine::Preferences::GetString("login") == "yes";
    gameObject()->engine().LoadScene(loggedIn ? "menu" : "login");
}

}  // namespace crossrace
