#pragma once

// TReadThread: reads the bridge on a thread of its own and hands every chunk
// to the main thread synchronously, so at most one chunk is ever in flight.
//
// Hand-over: the thread keeps the chunk in the shared state, clears "ready"
// and asks the main thread (through `post`) to call Deliver. Deliver takes the
// chunk, runs the sink with it on the main thread and sets "ready" again; the
// thread reads again only then. Stop services a chunk that is waiting while
// it waits for the thread's end, so stopping never deadlocks with a delivery.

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

    static constexpr std::uint32_t kChunkSize = 2048;
    static constexpr std::chrono::milliseconds kStopBound{1000};

    struct State;

    // Starts the thread; throws std::system_error when it cannot.
    TReadThread(ReadFn read, PostFn post, std::chrono::milliseconds interval);
    ~TReadThread();
    TReadThread(const TReadThread&) = delete;
    TReadThread& operator=(const TReadThread&) = delete;

    // Main thread. The shared state outlives this object while a delivery runs.
    std::weak_ptr<State> SharedState() const { return state_; }
    static bool Deliver(const std::shared_ptr<State>& state, const Sink& sink, bool force = false);
    // True while paused: the thread holds on to what it read, nothing is delivered.
    void SetPaused(bool paused);
    bool HasPendingChunk() const;
    // Sets the stop event and waits for the thread's end, delivering a chunk
    // that is waiting meanwhile. After `bound` the thread is marked terminated;
    // it then ends as soon as its current read returns (the read time-out).
    void Stop(const Sink& sink, std::chrono::milliseconds bound = kStopBound);
    // True when the thread did not end within the bound of the last Stop.
    bool Terminated() const;

private:
    static void Run(std::shared_ptr<State> state, ReadFn read, PostFn post,
                    std::chrono::milliseconds interval);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

struct TReadThread::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;       // the stop event
    bool terminated = false; // the mark after the stop bound
    bool ready = true;       // the ready event
    bool paused = false;
    bool finished = false;
    bool hasChunk = false;
    std::vector<std::uint8_t> chunk;
};

} // namespace ql::bridge
