#pragma once

#include <functional>
#include <string>

#include "platform/core/Routine.h"
#include "platform/http/HttpClient.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Sprite.h"

namespace crossrace {

// The game's calls to its web service: form posts with the player's bearer
// token below GameManager.adminurl, JSON replies.
class WebApi {
public:
    static constexpr const char* kDefaultUrl = "http://127.0.0.1:7650";
    static constexpr const char* kUrlSetting = "adminurl";        // preference key
    static constexpr const char* kUrlEnvironment = "CROSSRACE_WEB_URL";
    static constexpr const char* kRegistrationPath = "/api/tournament/registration";
    static constexpr const char* kProfileImagePath = "/api/players/profile-image/get";
    static constexpr const char* kMatchesPath = "/api/matches/";  // + match + "/result"
    static constexpr const char* kTicketPath = "/api/auth/ticket";

    // The base address: $CROSSRACE_WEB_URL, else the "adminurl" preference,
    // else the default; without a trailing '/', since paths are appended.
    static std::string ConfiguredUrl();
    // Puts ConfiguredUrl into GameManager.adminurl.
    static void ApplyConfiguredUrl();

    static std::string Url(const std::string& path);
    // "Authorization: Bearer " + the "token" preference (nothing after it
    // when there is none).
    static engine::http::Fields AuthHeaders();
    // The reason of a failed request, with the service's own "error" text
    // when its reply carries one.
    static std::string ErrorText(const engine::http::Response& reply);

    // What to do when the service refuses the token (401): the shell sends
    // the player to the login. Without a handler nothing happens.
    static void SetTokenRefused(std::function<void()> handler);
    // For a reply to a request that carried the token: true on a 401, after
    // the handler ran.
    static bool CheckToken(const engine::http::Response& reply);

    // The room client's tickets: POST kTicketPath with the token, for every
    // connection to the relay, so the long-lived token never travels there.
    // A refused token (401) leads to the login as for any other request.
    static engine::room::RoomClient::TicketSource RelayTickets();
    // The same for the chat server's sign-in (a pump of its own, so that a
    // relay ticket asked for meanwhile does not take its place).
    static engine::room::RoomClient::TicketSource ChatTickets();
    static engine::room::RoomClient::TicketSource Tickets(const std::string& pump, const std::string& what);

    // Registration for a paid match: debits the stake. The request id stays
    // the same across the retries of one registration, so the service debits
    // it once however often it is sent.
    static engine::http::Fields RegistrationForm(int stake, int numberOfPlayers, const std::string& requestId);
    static engine::http::Request RegisterForMatch(int stake, int numberOfPlayers, const std::string& requestId);
    // What this player's stake in a match came to, as the service paid it out.
    static engine::http::Request MatchResult(const std::string& match);
    // 32 hex characters from the system's entropy: ids must differ between
    // runs that share a --seed, or a second run's debit would pass for the first's.
    static std::string NewRequestId();

    // The profile picture of a player, placed by `place` once downloaded.
    // Failures to reach the service are retried with a back-off for as long
    // as the routine runs; a refusal is not. Whatever fails, `place` gets
    // `defaultPicture`.
    using Place = std::function<void(engine::SpriteRef)>;
    static engine::Routine getphoto(std::string userIdToGet, Place place, engine::SpriteRef defaultPicture);
    // Downloads a picture into a sprite over the whole texture, pivot at the
    // centre; a failure places `defaultPicture`.
    static engine::Routine LoadImage(std::string imageUri, Place place, engine::SpriteRef defaultPicture,
                                     float pixelsPerUnit = 100);
};

}  // namespace crossrace
