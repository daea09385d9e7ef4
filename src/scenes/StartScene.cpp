#include "platform/core/Engine.h"
#include "scenes/Catalogues.h"
#include "scenes/ChatScreens.h"
#include "scenes/SceneBuilders.h"
#include "scenes/SceneNames.h"
#include "shell/loginvalidation.h"
#include "state/StaticProfilePicManager.h"
#include "state/TempGameManager.h"

namespace crossrace::scenes {

// The first scene the app loads: the managers that live for the whole run,
// then the router to the login or the menu.
void BuildStartScene(engine::Engine& engine) {
    auto* temp = engine.CreateObject("TempGameManager");
    temp->AddComponent<TempGameManager>();

    auto* pics = engine.CreateObject("StaticProfilePicManager");
    auto* manager = pics->AddComponent<StaticProfilePicManager>();
    manager->defaultProfileSprite = DefaultAvatar();
    manager->staticProfilePics = AvatarPictures();

    BuildChatObjects();

    // Last, so that it routes once the managers are in place.
    engine.CreateObject("loginvalidation")->AddComponent<loginvalidation>();
}

}  // namespace crossrace::scenes
