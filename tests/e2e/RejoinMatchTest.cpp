// A player whose game dies mid-match and is started again with the same
// account, while the relay still holds the seat: it is put back and finishes
// the match in its seat, its board alike with everyone's.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {
struct RejoinMatch : OnlineServices {
    // Slower than the other matches: the seat's turns run out on the relay's
    // clock while its game is down, and the third would put it out.
    RejoinMatch() { speed_ = 20; }

    std::unique_ptr<GameProcess> Play(const Account& a, int seed) {
        return Game({"--mode", "Classic", "--seats", "2", "--stake", "10", "--token", a.token, "--seed",
                     std::to_string(seed)});
    }
};
}  // namespace

TEST_F(RejoinMatch, AGameKilledMidMatchAndStartedAgainFinishesInItsSeat) {
    Account ann = Guest("Ann"), bob = Guest("Bob");
    auto annGame = Play(ann, 1);
    ASSERT_TRUE(annGame->WaitFor("in room", 20)) << annGame->Output();
    auto bobGame = Play(bob, 2);
    ASSERT_TRUE(bobGame->WaitFor("digest  12 ", kMatchSeconds)) << bobGame->Output();
    bobGame->Kill();
    auto bobAgain = Play(bob, 3);

    ASSERT_EQ(annGame->Wait(kMatchSeconds), 0) << annGame->Output();
    ASSERT_EQ(bobAgain->Wait(kMatchSeconds), 0) << bobAgain->Output();
    const std::string again = bobAgain->Output();
    EXPECT_NE(again.find("back in room"), std::string::npos) << again;
    EXPECT_EQ(again.find("do not match the relay's seed"), std::string::npos) << again;

    // Both seats ranked alike; Bob was not put out or taken for gone.
    auto ranking = Ranking(annGame->Output());
    ASSERT_EQ(ranking.size(), 2u) << annGame->Output() << "\n----\n" << again;
    EXPECT_EQ(Ranking(again), ranking);
    EXPECT_EQ(again.find("missed three turns"), std::string::npos) << again;

    // The board it came back to and played on is every move the same as Ann's
    // (the catch-up's own digests come before its watcher starts).
    auto all = Digests(annGame->Output());
    auto back = Digests(again);
    ASSERT_FALSE(back.empty()) << again;
    ASSERT_LE(back.size(), all.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), all.end() - static_cast<std::ptrdiff_t>(back.size())))
        << again;
    EXPECT_GT(std::stoi(back.front()), 12) << "numbered as the match counts its moves";

    // The stake was paid once, by the first game, and the winner got the prize
    // of the two stakes paid in.
    for (const Account* a : {&ann, &bob}) {
        long long expected = 1000 - 10 + (ranking.front().first == a->name ? 16 : 0);
        for (int i = 0; i < 50 && Balance(*a) != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(Balance(*a), expected) << a->name;
    }
}

// A device frozen for 40 s (a laptop lid closed, a phone's app held in the
// background) wakes to a match that went on without it: it comes back to its
// seat and its board is every move the same as the others'. At real speed,
// so that the 40 s are what ENet and the seat's turn timer see.
struct FrozenDevice : RejoinMatch {
    FrozenDevice() { speed_ = 1; }
};

TEST_F(FrozenDevice, ADeviceFrozenForFortySecondsCatchesUpOnWaking) {
    Account ann = Guest("Ann"), bob = Guest("Bob");
    auto annGame = Play(ann, 11);
    ASSERT_TRUE(annGame->WaitFor("in room", 20)) << annGame->Output();
    auto bobGame = Play(bob, 12);
    ASSERT_TRUE(bobGame->WaitFor("digest  4 ", 60)) << bobGame->Output();
    ASSERT_EQ(::kill(bobGame->pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::seconds(40));
    auto before = Digests(annGame->Output());
    ASSERT_FALSE(before.empty()) << annGame->Output();
    ASSERT_EQ(::kill(bobGame->pid(), SIGCONT), 0);

    // Awake, it reaches Ann's board of the moment and moves on with her.
    std::string later = "digest  " + std::to_string(std::stoi(before.back()) + 4) + " ";
    ASSERT_TRUE(annGame->WaitFor(later, 90)) << annGame->Output();
    ASSERT_TRUE(bobGame->WaitFor(later, 30)) << bobGame->Output();
    auto all = Digests(annGame->Output());
    auto seen = Digests(bobGame->Output());
    for (const auto& d : seen)
        EXPECT_NE(std::find(all.begin(), all.end(), d), all.end()) << "a board Ann never had: " << d;
    EXPECT_EQ(bobGame->Output().find("missed three turns"), std::string::npos) << bobGame->Output();
    EXPECT_EQ(annGame->Output().find("missed three turns"), std::string::npos) << annGame->Output();
}
