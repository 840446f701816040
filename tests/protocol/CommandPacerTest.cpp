// The command pacer keeps the order of its steps and at least the pause each
// step asks for, measured from the moment the step ran.

#include "CommandPacer.h"

#include "ManualPacerClock.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rig {
    std::shared_ptr<ManualPacerClock::State> clock = std::make_shared<ManualPacerClock::State>();
    CommandPacer pacer{nullptr, std::make_unique<ManualPacerClock>(clock)};
    std::vector<std::pair<std::string, std::int64_t>> ran; // step, time it ran

    void Step(const std::string& name, int pause) {
        pacer.Enqueue([this, name] { ran.emplace_back(name, clock->now); }, pause);
    }
    void Advance(std::int64_t ms) { ManualPacerClock::Advance(*clock, ms); }
};

using Ran = std::vector<std::pair<std::string, std::int64_t>>;

TEST(CommandPacer, StepsRunInOrderEachAtLeastThePauseOfTheOneBefore) {
    Rig rig;
    rig.Step("mode", 500);
    rig.Step("range", 100);
    rig.Step("hold", 0);
    rig.Step("save", 0);
    EXPECT_EQ(rig.ran, (Ran{{"mode", 0}}));
    rig.Advance(499);
    EXPECT_EQ(rig.ran.size(), 1u);
    rig.Advance(1000);
    // Steps without a pause follow each other at once.
    EXPECT_EQ(rig.ran, (Ran{{"mode", 0}, {"range", 500}, {"hold", 600}, {"save", 600}}));
    EXPECT_TRUE(rig.pacer.Idle());
}

TEST(CommandPacer, AStepQueuedWhileAPauseRunsWaitsForItsEnd) {
    Rig rig;
    rig.Step("stop stream", 600);
    rig.Advance(250);
    rig.Step("count", 500);
    rig.Advance(350);
    EXPECT_EQ(rig.ran, (Ran{{"stop stream", 0}, {"count", 600}}));
    // The pause after the last step still holds back a step queued later.
    EXPECT_FALSE(rig.pacer.Idle());
    rig.Advance(100);
    rig.Step("hold", 0);
    EXPECT_EQ(rig.ran.size(), 2u);
    rig.Advance(400);
    EXPECT_EQ(rig.ran.back(), (std::pair<std::string, std::int64_t>{"hold", 1100}));
}

TEST(CommandPacer, ATimerFiringEarlyDoesNotShortenThePause) {
    Rig rig;
    rig.Step("mode", 500);
    rig.Step("range", 0);
    rig.clock->now = 480;
    ManualPacerClock::Fire(*rig.clock);
    EXPECT_EQ(rig.ran.size(), 1u);
    rig.Advance(20);
    EXPECT_EQ(rig.ran, (Ran{{"mode", 0}, {"range", 500}}));
}

TEST(CommandPacer, AStepQueuedByAStepGoesToTheEnd) {
    Rig rig;
    rig.pacer.Pause(50); // so that both steps are queued before the first runs
    rig.pacer.Enqueue(
        [&] {
            rig.ran.emplace_back("first", rig.clock->now);
            rig.Step("queued by first", 0);
        },
        100);
    rig.Step("second", 0);
    rig.Advance(150);
    EXPECT_EQ(rig.ran, (Ran{{"first", 50}, {"second", 150}, {"queued by first", 150}}));
}

TEST(CommandPacer, ClearedOrDestroyedStepsNeverRun) {
    Rig rig;
    rig.Step("sent", 500);
    rig.Step("dropped", 0);
    EXPECT_EQ(rig.pacer.Pending(), 1);
    rig.pacer.Clear();
    rig.Advance(1000);
    EXPECT_EQ(rig.ran, (Ran{{"sent", 0}}));

    auto state = std::make_shared<ManualPacerClock::State>();
    int runs = 0;
    {
        CommandPacer pacer(nullptr, std::make_unique<ManualPacerClock>(state));
        pacer.Enqueue([&] { ++runs; }, 500);
        pacer.Enqueue([&] { ++runs; });
    }
    ManualPacerClock::Advance(*state, 1000);
    EXPECT_EQ(runs, 1);
}

TEST(CommandPacer, APauseAloneHoldsTheNextStep) {
    Rig rig;
    rig.pacer.Pause(300);
    rig.Step("after", 0);
    EXPECT_TRUE(rig.ran.empty());
    rig.Advance(300);
    EXPECT_EQ(rig.ran, (Ran{{"after", 300}}));
}

} // namespace
