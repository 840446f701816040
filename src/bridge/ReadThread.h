#pragma once

// TReadThread: reads the bridge on a thread of its own and hands every chunk
// to the main thread synchronously, so at most one chunk is ever in flight.
//
// Hand-over: the thread keeps the chunk in the shared state, clears "ready"
// and asks the main thread (through `post`) to call Deliver. Deliver takes the
// chunk, runs the sink with it on the main thread and sets "ready" again; the
// thread reads again only then.
//
// Stopping never waits on the bridge for long: Stop delivers a chunk that is
// waiting, and gives a read in progress a short bound to return. A read stuck
// in the bridge library beyond it is abandoned: the thread is detached, it
// posts and delivers nothing more, and once its read returns it releases the
// device itself and ends. Everything it touches then is its own (the shared
// state and the functions it was given), so nothing of the owner is needed.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ql::bridge {

class TReadThread {
public:
    // Called on the read thread: one read of up to `size` bytes.
    using ReadFn =
        std::function<int32_t(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* got)>;
    // Called on the read thread: ask the main thread to call Deliver soon.
    using PostFn = std::function<void()>;
    // Called on the main thread with each chunk, valid only during the call.
    using Sink = std::function<void(const std::uint8_t* data, std::uint32_t size)>;
    // Called on the read thread when it ends after having been abandoned:
    // closes the device, whose last read has returned by then.
    using ReleaseFn = std::function<void()>;

    static constexpr std::uint32_t kChunkSize = 2048;
    // How long Stop waits for a read in progress: a read returns after its
    // time-out (50 ms in the program), and Disconnect and closing the program
    // stay within 150 ms even when it does not.
    static constexpr std::chrono::milliseconds kStopBound{100};

    struct State;

    // Starts the thread; throws std::system_error when it cannot.
    TReadThread(ReadFn read, PostFn post, std::chrono::milliseconds interval,
                ReleaseFn release = {});
    ~TReadThread();
    TReadThread(const TReadThread&) = delete;
    TReadThread& operator=(const TReadThread&) = delete;

    // Main thread. The shared state outlives this object while a delivery runs.
    std::weak_ptr<State> SharedState() const { return state_; }
    static bool Deliver(const std::shared_ptr<State>& state, const Sink& sink, bool force = false);
    // True while paused: the thread holds on to what it read, nothing is delivered.
    void SetPaused(bool paused);
    bool HasPendingChunk() const;
    // Sets the stop event and waits up to `bound` for the thread's end,
    // delivering a chunk that is waiting or that a read brings meanwhile.
    // Returns true when the thread ended (the caller then releases the device);
    // false when it was abandoned inside a read (it releases the device itself).
    bool Stop(const Sink& sink, std::chrono::milliseconds bound = kStopBound);
    // True when the last Stop abandoned the thread.
    bool Abandoned() const;

private:
    static void Run(std::shared_ptr<State> state, ReadFn read, PostFn post,
                    std::chrono::milliseconds interval, ReleaseFn release);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

struct TReadThread::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;      // the stop event
    bool abandoned = false; // Stop gave up waiting; the thread releases the device
    bool ready = true;      // the ready event
    bool paused = false;
    bool finished = false;
    bool hasChunk = false;
    std::vector<std::uint8_t> chunk;
};

} // namespace ql::bridge
