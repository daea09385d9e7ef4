#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/http/HttpRequest.h"

namespace engine {
class Engine;
}

namespace crossrace {

// Keeps the web account's token alive across scenes: renews it at start and
// again when less than a day of it is left, and sends the player to the
// login when the service refuses it. Times are the engine's, counted from
// the expires_in of the last reply, so nothing here reads the wall clock.
class TokenKeeper : public engine::Component {
public:
    static constexpr double kRenewAhead = 86400;  // seconds before the end
    static constexpr const char* ExpiredMessage = "Your sign-in ran out. Please sign in again.";
    static constexpr const char* kRenewPath = "/api/accounts/renew";
    static constexpr const char* kLogoutPath = "/api/accounts/logout";

    // The keeper of this engine, made on an object that outlives scenes.
    static TokenKeeper& Ensure(engine::Engine& engine);
    // A token just issued, good for `expiresIn` seconds: renew it in time.
    static void Issued(double expiresIn);
    // Why the player is back at the login, once; empty when nothing happened.
    static std::string TakeNotice();

    // Retires the token on the service and forgets it here at once, whether
    // or not the service can be reached.
    void SignOutFromService();
    // The service no longer knows the token: forget it and go to the login.
    void Refused();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // A routine that sleeps until renewal, rather than a check every frame:
    // a headless run skips ahead over frames in which nothing is due.
    void RenewIn(double seconds);
    engine::Routine I_Renew(double delay);
    engine::Routine I_Logout(engine::http::Fields headers);
    static double RenewDelay(double expiresIn);
    engine::RoutineId renewal_ = 0;  // 0: none
};

}  // namespace crossrace
