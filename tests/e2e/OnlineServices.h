#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ServerProcess.h"
#include "common/TempDir.h"
#include "e2e/GameProcess.h"

namespace e2e {

// A guest account made straight at the web service, so that a test knows its
// token and can read its balance afterwards.
struct Account {
    std::string name;
    std::string token;
};

// The clocks of the relay and the games run this many times real time, so a
// match takes seconds.
constexpr double kSpeed = 50;
// Real seconds a match may take at kSpeed before the test gives up on it.
constexpr double kMatchSeconds = 150;

// crossrace-web and crossrace-relay on free loopback ports with their data in
// a temporary folder, for one test; headless games started against them.
class OnlineServices : public ::testing::Test {
protected:
    void SetUp() override;

    // A headless online game; `args` come after the common ones (--headless
    // --online --speed K --autopilot), each game with a home of its own.
    std::unique_ptr<GameProcess> Game(const std::vector<std::string>& args);
    // The same, signing in at this relay instead of the test's own.
    std::unique_ptr<GameProcess> GameAt(const testing_support::ServerProcess& relay,
                                        const std::vector<std::string>& args);
    // A player of a public match with this name and seed.
    std::unique_ptr<GameProcess> Player(const std::string& mode, int seats, const std::string& name, int seed);
    Account Guest(const std::string& name);
    // The account's balance on the web service; -1 when it cannot be read.
    long long Balance(const Account& a);

    // The relay's and the games' clock rate for this test.
    double speed_ = kSpeed;
    // More options for crossrace-web, set before SetUp.
    std::vector<std::string> webArgs_;
    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ServerProcess> web_;
    std::unique_ptr<testing_support::ServerProcess> relay_;
    std::string serviceKeyFile_;
    int games_ = 0;
};

// The ranking a game printed at the end: (name, points), in its printed order.
std::vector<std::pair<std::string, int>> Ranking(const std::string& output);
// The board digests it printed after each move, in order.
std::vector<std::string> Digests(const std::string& output);
// Every game ended well, with the same ranking of all the seats and the same
// board after every move.
void ExpectSameEnd(std::vector<std::unique_ptr<GameProcess>>& games, std::size_t seats);
// The value of the first line that starts with `prefix` (the rest of it).
std::string LineAfter(const std::string& output, const std::string& prefix);

}  // namespace e2e
