#pragma once

// CommandPacer: runs a queue of steps in order, each step being an action
// (usually sending a command) followed by a pause that must pass before the
// next step's action runs. The meter needs time between some commands (after
// a mode change, before asking for a count); the pacer keeps that spacing
// without sleeping on the main thread and without a nested event loop, so the
// windows stay responsive while a pause runs.
//
// Use:
//   pacer.Enqueue([&] { commander.Cmd_ChangeMode(code); }, 500);
//   pacer.Enqueue([&] { commander.Cmd_ChangeRange(2, false); }, 100);
// The first step runs at once when the pacer is idle; every later one runs
// no sooner than the pause of the step before it, measured from the moment
// that step's action returned. A step may enqueue further steps; they go to
// the end of the queue. Steps still queued when the pacer is destroyed or
// Clear() is called are dropped without running.
//
// Time comes from a PacerClock, so tests can drive it by hand; the default is
// a monotonic clock with a precise single-shot QTimer. Qt Core only; the
// pacer belongs to the thread that created it.

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

// Monotonic milliseconds and one single-shot timer.
class PacerClock {
public:
    virtual ~PacerClock() = default;
    virtual std::int64_t NowMs() const = 0;
    // (Re)arms the timer: `fire` runs once, `ms` from now. Arming again
    // replaces the earlier request.
    virtual void StartTimer(std::int64_t ms, std::function<void()> fire) = 0;
    virtual void StopTimer() = 0;
};

// The system's monotonic clock and a precise QTimer.
std::unique_ptr<PacerClock> MakeSystemPacerClock();

class CommandPacer : public QObject {
    Q_OBJECT
public:
    explicit CommandPacer(QObject* parent = nullptr, std::unique_ptr<PacerClock> clock = {});
    ~CommandPacer() override;

    // Queues `action`; the next step runs no sooner than `pauseAfterMs`
    // after it (0: right after it).
    void Enqueue(std::function<void()> action, int pauseAfterMs = 0);
    // Only a pause: the next step waits `ms` more.
    void Pause(int ms) { Enqueue({}, ms); }

    // Nothing queued and no pause running.
    bool Idle() const;
    // Steps queued and not yet run.
    int Pending() const { return static_cast<int>(FQueue.size()); }
    // Drops the queued steps; a pause already running still holds.
    void Clear();

    // Replaces the clock (tests). Queued steps are kept and wait on the new one.
    void SetClock(std::unique_ptr<PacerClock> clock);
    PacerClock& Clock() const { return *FClock; }

signals:
    // The queue ran empty and its last pause is over.
    void Drained();

private:
    struct Step {
        std::function<void()> action;
        int pauseAfterMs = 0;
    };
    void RunDue();
    void Arm();

    std::unique_ptr<PacerClock> FClock;
    std::deque<Step> FQueue;
    std::int64_t FNextAllowedMs = 0;
    bool FPauseRunning = false;
    bool FRunning = false;
    // Tells a timer callback that outlives a cleared or replaced clock apart.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
