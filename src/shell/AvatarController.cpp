#include "shell/AvatarController.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Object.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/AccountLoginController.h"
#include "shell/LoginController.h"
#include "shell/WebAccount.h"
#include "state/AppConstants.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace http = engine::http;
using engine::Preferences;

void AvatarController::Awake() {
    auto& gm = GameManager::Instance();
    // Only a picture nobody chose yet this run gives way to the kept choice.
    if (gm.MyProfileImage && gm.MyProfileImage != defaultPicture) return;
    // Without a stored choice the picture stays as it is; a stored 0 is a real choice, the first
    // avatar.
    if (!Preferences::HasKey(AppConstants::AvatarIndexKey)) return;
    int index = Preferences::GetInt(AppConstants::AvatarIndexKey);
    // The stored number may not fit the present list, so it is checked before use: with 6
    // pictures, 0 to 5 pass and 6 does not.
    if (index >= 0 && index < static_cast<int>(pictures.size())) {
        // Sets only the game state; MainMenuController::SetUi copies it to its image when it runs
        // after this.
        gm.MyProfileImage = pictures[static_cast<std::size_t>(index)];
    } else if (index == kUploaded && IsSignedIn()) {
        // The download ends later, so its picture arrives through Show, which updates both the
        // game state and the menu image.
        StartCoroutine(WebApi::getphoto(
            Preferences::GetString("playerid"), [this](engine::SpriteRef s) { Show(s); },
            gm.MyProfileImage ? gm.MyProfileImage : defaultPicture));
    }
}

void AvatarController::Show(engine::SpriteRef sprite) {
    // A null sprite leaves the current picture in place.
    if (!sprite) return;
    GameManager::Instance().MyProfileImage = sprite;
    if (profileImage) profileImage->sprite = sprite;
}

void AvatarController::Say(const std::string& message) {
    if (messageText) messageText->text = message;
}

void AvatarController::OnClick_Open() {
    Say("");
    if (picker) picker->SetActive(true);
}

void AvatarController::OnClick_Pick(int index) {
    // An index outside the list changes nothing and leaves the picker open.
    if (index < 0 || index >= static_cast<int>(pictures.size())) return;
    Show(pictures[static_cast<std::size_t>(index)]);
    Preferences::SetInt(AppConstants::AvatarIndexKey, index);
    if (picker) picker->SetActive(false);
}

// Judges by the leading bytes alone, never by a file name. The size tests come first, so a 2-byte
// input matches neither signature and gives the empty string.
std::string AvatarController::ContentType(const std::string& b) {
    if (b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
    if (b.size() >= 3 && b.compare(0, 3, "\xff\xd8\xff") == 0) return "image/jpeg";
    return "";
}

// Refuses as early as it can: account, path, kind of file and size are checked before a byte is
// read, and the content before anything is sent.
void AvatarController::OnClick_Upload() {
    if (!IsSignedIn()) return Say(NeedAccountMessage);
    std::string path = fileField ? LoginController::TrimName(fileField->text()) : "";
    if (path.empty()) return Say(NeedFileMessage);

    namespace fs = std::filesystem;
    // With an error code, these file queries report a failed lookup through ec instead of
    // throwing, so the player gets a message.
    std::error_code ec;
    // A regular file only: a device or a pipe has no end to read to.
    if (!fs::is_regular_file(path, ec)) return Say(UnreadableMessage);
    auto size = fs::file_size(path, ec);
    if (ec) return Say(UnreadableMessage);
    // The limit is 262144 bytes; a file of exactly that size passes, and a larger one is refused
    // before it fills memory.
    if (size > kMaxUploadBytes) return Say(TooLargeMessage);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail state set without end-of-file, and stops here.
    if (!in.good() && !in.eof()) return Say(UnreadableMessage);
    // The file may have grown since its size was asked, so the bytes actually read are counted
    // too.
    if (bytes.size() > kMaxUploadBytes) return Say(TooLargeMessage);

    std::string type = ContentType(bytes);
    std::string why;
    // Bytes without a known signature never reach the decoder; they and a failed decode both leave
    // a null texture.
    auto texture = type.empty() ? nullptr : http::Client::Instance().decoder().Decode(bytes, why);
    if (!texture) return Say(NotAPictureMessage);
    // Made before the upload, so an accepted picture can be shown without downloading it again.
    auto sprite = engine::Sprite::FromTexture(texture, 0, 0, static_cast<float>(texture->width),
                                              static_cast<float>(texture->height), {0.5f, 0.5f}, 100);
    Say(UploadingMessage);
    StartCoroutine(I_Upload(std::move(bytes), type, sprite));
}

// The parameters are taken by value because the coroutine outlives the click handler that starts
// it; references would dangle after the first wait.
engine::Routine AvatarController::I_Upload(std::string bytes, std::string contentType, engine::SpriteRef picture) {
    http::Request request = http::Client::Instance().PostBody(WebApi::Url("/api/players/profile-image"),
                                                              std::move(bytes), contentType, WebApi::AuthHeaders());
    const http::Response& reply = co_await request;
    if (!reply.ok) {
        CustomLogger::ShowErrorLog("profile picture upload: " + WebApi::ErrorText(reply));
        std::string message = AccountLoginController::FailureMessage(reply);
        // The login's text for an unreachable server speaks of offline play, so this controller's
        // own wording replaces it; other reasons pass through.
        Say(message == AccountLoginController::UnreachableMessage ? UnreachableMessage : message);
        co_return;
    }
    Show(picture);
    // Stored only after success, so a failed upload keeps the earlier choice. The -1 sends the
    // next start-up to the download branch of Awake.
    Preferences::SetInt(AppConstants::AvatarIndexKey, kUploaded);
    Say("");
    if (picker) picker->SetActive(false);
}

}  // namespace crossrace
