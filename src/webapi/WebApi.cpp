#include "webapi/WebApi.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "webapi/Backoff.h"

namespace crossrace {

namespace http = engine::http;

std::string WebApi::ConfiguredUrl() {
    std::string url;
    if (const char* env = std::getenv(kUrlEnvironment); env && *env)
        url = env;
    else
        url = engine::Preferences::GetString(kUrlSetting, kDefaultUrl);
    if (url.empty()) url = kDefaultUrl;
    while (url.size() > 1 && url.back() == '/') url.pop_back();
    return url;
}

void WebApi::ApplyConfiguredUrl() { GameManager::Instance().adminurl = ConfiguredUrl(); }

std::string WebApi::Url(const std::string& path) { return GameManager::Instance().adminurl + path; }

http::Fields WebApi::AuthHeaders() {
    return {{"Authorization", "Bearer " + engine::Preferences::GetString("token")}};
}

namespace {
std::function<void()>& TokenRefused() {
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void WebApi::SetTokenRefused(std::function<void()> handler) { TokenRefused() = std::move(handler); }

bool WebApi::CheckToken(const http::Response& reply) {
    if (reply.status != 401) return false;
    // A copy: the handler may replace itself.
    if (auto handler = TokenRefused()) handler();
    return true;
}

engine::room::RoomClient::TicketSource WebApi::RelayTickets() { return Tickets("relay-ticket", "relay"); }

engine::room::RoomClient::TicketSource WebApi::ChatTickets() { return Tickets("chat-ticket", "chat"); }

engine::room::RoomClient::TicketSource WebApi::Tickets(const std::string& pump, const std::string& what) {
    return [pump, what](const std::string& token, engine::room::RoomClient::TicketDone done) {
        auto* engine = engine::Engine::CurrentOrNull();
        if (!engine) return done("", false);
        // The token as it is now: a renewal since the first sign-in retired the one the room client was given.
        std::string current = engine::Preferences::GetString("token");
        auto request = std::make_shared<http::Request>(http::Client::Instance().PostForm(
            Url(kTicketPath), {}, {{"Authorization", "Bearer " + (current.empty() ? token : current)}}));
        // Polled each frame: the room client has no routine of its own to wait in.
        engine->SetPump(pump, [engine, request, pump, what, done = std::move(done)] {
            if (!request->done()) return false;
            const http::Response& reply = request->response();
            std::string ticket;
            if (auto json = reply.Json(); reply.ok && json && json->is_object() && json->contains("data") &&
                                          (*json)["data"].is_object() && (*json)["data"].contains("ticket") &&
                                          (*json)["data"]["ticket"].is_string())
                ticket = (*json)["data"]["ticket"].get<std::string>();
            else
                CustomLogger::ShowErrorLog("No " + what + " ticket: " + ErrorText(reply));
            bool refused = CheckToken(reply);
            engine->RemovePump(pump);
            done(ticket, refused);
            return true;
        });
    };
}

std::string WebApi::ErrorText(const http::Response& reply) {
    std::string text = reply.error;
    if (auto json = reply.Json(); json && json->is_object() && json->contains("error") && (*json)["error"].is_string())
        text += ": " + (*json)["error"].get<std::string>();
    return text;
}

http::Fields WebApi::RegistrationForm(int stake, int numberOfPlayers, const std::string& requestId) {
    http::Fields form = {
        {"player_id", engine::Preferences::GetString("playerid")},
        {"play_amount", std::to_string(stake)},
        {"use_of", "register"},
        {"notes", "debited for " + std::to_string(numberOfPlayers) + " player match registration"},
        {"request_id", requestId},
    };
    // The room the stake is for, and the relay's commitment, which tells
    // this match from a later one in a room of the same name: the relay
    // starts the match once every seat has paid, and the prize is paid to it.
    auto& room = engine::room::RoomClient::Instance();
    if (room.InRoom() && room.Seats() && !room.Seats()->commitment.empty()) {
        form.push_back({"room", room.CurrentRoom().name});
        form.push_back({"match", room.Seats()->commitment});
    }
    return form;
}

http::Request WebApi::RegisterForMatch(int stake, int numberOfPlayers, const std::string& requestId) {
    return http::Client::Instance().PostForm(Url(kRegistrationPath), RegistrationForm(stake, numberOfPlayers, requestId),
                                             AuthHeaders());
}

http::Request WebApi::MatchResult(const std::string& match) {
    return http::Client::Instance().Get(Url(kMatchesPath + match + "/result"), AuthHeaders());
}

std::string WebApi::NewRequestId() {
    std::random_device device;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        id += part;
    }
    return id;
}

engine::Routine WebApi::getphoto(std::string userIdToGet, Place place, engine::SpriteRef defaultPicture) {
    Backoff backoff;
    for (;;) {
        http::Request request =
            http::Client::Instance().PostForm(Url(kProfileImagePath), {{"player_id", userIdToGet}}, AuthHeaders());
        const http::Response& reply = co_await request;
        if (!reply.ok) {
            CustomLogger::ShowErrorLog(ErrorText(reply));
            CheckToken(reply);
            if (!Backoff::ShouldRetry(reply)) break;
            co_await engine::WaitForSeconds(backoff.Next());
            continue;
        }
        auto json = reply.Json();
        const nlohmann::json* image = nullptr;
        if (json && json->is_object() && json->contains("data") && (*json)["data"].is_object() &&
            (*json)["data"].contains("image") && (*json)["data"]["image"].is_string())
            image = &(*json)["data"]["image"];
        if (!image) {
            CustomLogger::ShowErrorLog("profile picture reply for " + userIdToGet + " has no data.image");
            break;
        }
        co_await LoadImage(image->get<std::string>(), place, defaultPicture);
        co_return;
    }
    if (place) place(defaultPicture);
}

engine::Routine WebApi::LoadImage(std::string imageUri, Place place, engine::SpriteRef defaultPicture,
                                  float pixelsPerUnit) {
    http::Request request = http::Client::Instance().GetTexture(imageUri);
    const http::Response& reply = co_await request;
    if (!reply.ok) {
        CustomLogger::ShowErrorLog(reply.error);
        if (place) place(defaultPicture);
        co_return;
    }
    auto& t = reply.texture;
    auto sprite = engine::Sprite::FromTexture(t, 0, 0, static_cast<float>(t->width), static_cast<float>(t->height),
                                              {0.5f, 0.5f}, pixelsPerUnit);
    if (place) place(sprite);
}

}  // namespace crossrace
