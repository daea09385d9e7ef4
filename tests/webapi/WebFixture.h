#pragma once

#include <gtest/gtest.h>

#include "common/LocalServer.h"
#include "common/LogCapture.h"
#include "common/StepUntil.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "state/GameManager.h"

namespace testing_support {

// A local server standing in for the web service, with GameManager.adminurl
// pointing at it and a signed-in player's preferences.
struct WebFixture : ::testing::Test {
    LogCapture log;
    LocalServer web;
    engine::Engine engine;

    WebFixture() {
        engine::Preferences::OpenInMemory();
        engine::Preferences::SetString("token", "tok123");
        engine::Preferences::SetString("playerid", "p000000000000001");
        engine::Random::InitState(7);
        crossrace::GameManager::Instance().adminurl = web.Url();
    }
    ~WebFixture() override { engine::http::Client::Instance().SetTimeout(engine::http::Client::kDefaultTimeout); }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 5) {
        return testing_support::StepUntil(engine, condition, seconds);
    }
};

}  // namespace testing_support
