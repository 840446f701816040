/*
 * Runs queued steps one after another, spacing them with a PacerClock instead of blocking the
 * thread. Enqueue starts RunDue when nothing is running or pausing; RunDue runs every step that is
 * due and moves FNextAllowedMs on, and Arm then either starts the clock's timer for the remaining
 * wait or emits Drained. FRunning stops nested runs when an action enqueues more steps, and the
 * shared FAlive flag lets the loop and timer callbacks notice that the pacer was destroyed.
 */
#include "CommandPacer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

class SystemPacerClock final : public PacerClock {
public:
    SystemPacerClock() {
        FElapsed.start();
        FTimer.setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the pause is a minimum.
        FTimer.setTimerType(Qt::PreciseTimer);
        // FFire is copied before the call, so a callback that rearms or stops the timer, and so
        // replaces FFire, does not destroy the function while it runs.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (auto fire = FFire)
                fire();
        });
    }
    std::int64_t NowMs() const override { return FElapsed.elapsed(); }
    void StartTimer(std::int64_t ms, std::function<void()> fire) override {
        FFire = std::move(fire);
        // Clamped to 0..one day so the cast to int cannot overflow; a negative wait becomes 0.
        FTimer.start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, 24 * 3600 * 1000)));
    }
    void StopTimer() override {
        FTimer.stop();
        FFire = nullptr;
    }

private:
    QElapsedTimer FElapsed;
    QTimer FTimer;
    std::function<void()> FFire;
};

} // namespace

std::unique_ptr<PacerClock> MakeSystemPacerClock() {
    return std::make_unique<SystemPacerClock>();
}

CommandPacer::CommandPacer(QObject* parent, std::unique_ptr<PacerClock> clock)
    : QObject(parent), FClock(clock ? std::move(clock) : MakeSystemPacerClock()) {}

// Clearing the flag makes a RunDue further up the stack return at once and turns any timer
// callback still pending into a no-op.
CommandPacer::~CommandPacer() {
    *FAlive = false;
    FClock->StopTimer();
}

bool CommandPacer::Idle() const {
    return FQueue.empty() && !FPauseRunning;
}

void CommandPacer::Clear() {
    FQueue.clear();
}

void CommandPacer::SetClock(std::unique_ptr<PacerClock> clock) {
    if (!clock)
        return;
    FClock->StopTimer();
    FClock = std::move(clock);
    // The pause in force is measured on the old clock; it restarts in full
    // on the new one, which keeps the spacing a minimum.
    if (FPauseRunning || !FQueue.empty()) {
        FNextAllowedMs = FClock->NowMs();
        FPauseRunning = false;
        RunDue();
    }
}

void CommandPacer::Enqueue(std::function<void()> action, int pauseAfterMs) {
    FQueue.push_back(Step{std::move(action), std::max(pauseAfterMs, 0)});
    // While a pause runs, the timer callback picks the new step up; while RunDue runs, its own
    // loop does.
    if (!FRunning && !FPauseRunning)
        RunDue();
}

void CommandPacer::RunDue() {
    if (FRunning)
        return;
    FRunning = true;
    const std::shared_ptr<bool> alive = FAlive;
    while (!FQueue.empty() && FClock->NowMs() >= FNextAllowedMs) {
        Step step = std::move(FQueue.front());
        FQueue.pop_front();
        if (step.action)
            step.action();
        if (!*alive) // the action destroyed the pacer
            return;
        // The pause counts from when the action returned: pause 500 after an action ending at 1200
        // allows the next step at 1700.
        FNextAllowedMs = FClock->NowMs() + step.pauseAfterMs;
    }
    FRunning = false;
    Arm();
}

void CommandPacer::Arm() {
    const std::int64_t now = FClock->NowMs();
    if (now < FNextAllowedMs) {
        FPauseRunning = true;
        std::weak_ptr<bool> alive = FAlive;
        // The callback holds only a weak_ptr, so after destruction it finds the flag gone or false
        // and touches nothing.
        FClock->StartTimer(FNextAllowedMs - now, [this, alive] {
            if (const auto a = alive.lock(); a && *a) {
                FPauseRunning = false;
                RunDue();
            }
        });
        return;
    }
    FPauseRunning = false;
    if (FQueue.empty())
        emit Drained();
    else
        RunDue();
}
