#pragma once

// A pacer clock the test moves by hand: Advance() fires the timer once its
// time has come; FireEarly() fires it before, as a coarse system timer may.

#include "CommandPacer.h"

#include <cstdint>
#include <functional>
#include <memory>

class ManualPacerClock : public PacerClock {
public:
    // Shared so the test keeps reading it after the pacer took ownership.
    struct State {
        std::int64_t now = 0;
        std::int64_t due = -1; // -1: not armed
        std::function<void()> fire;
    };

    explicit ManualPacerClock(std::shared_ptr<State> state) : FState(std::move(state)) {}

    std::int64_t NowMs() const override { return FState->now; }
    void StartTimer(std::int64_t ms, std::function<void()> fire) override {
        FState->due = FState->now + ms;
        FState->fire = std::move(fire);
    }
    void StopTimer() override {
        FState->due = -1;
        FState->fire = nullptr;
    }

    // Moves the clock, firing the timer when its time is reached (as often as
    // it is re-armed within the step).
    static void Advance(State& s, std::int64_t ms) {
        const std::int64_t target = s.now + ms;
        while (s.due >= 0 && s.due <= target) {
            s.now = s.due;
            Fire(s);
        }
        s.now = target;
    }
    static void Fire(State& s) {
        s.due = -1;
        if (auto f = std::move(s.fire))
            f();
    }

private:
    std::shared_ptr<State> FState;
};
