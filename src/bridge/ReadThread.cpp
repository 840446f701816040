/*
 * Implements TReadThread's read loop and the main-thread calls that talk to it. Run and the owner
 * share only the State object, reached through its own shared_ptr, and coordinate through its one
 * mutex and condition variable. Run drops the lock around each bridge read, stores the chunk,
 * posts and then waits until Deliver sets ready. Stop drains chunks until the thread ends or its
 * deadline passes.
 */
#include "ReadThread.h"

#include "HidUartApi.h"

namespace ql::bridge {

TReadThread::TReadThread(ReadFn read, PostFn post, std::chrono::milliseconds interval,
                         ReleaseFn release)
    : state_(std::make_shared<State>()) {
    // Run receives its own copy of state_ and the functions, not `this`, so a detached thread
    // never touches this object.
    thread_ = std::thread(&TReadThread::Run, state_, std::move(read), std::move(post), interval,
                          std::move(release));
}

TReadThread::~TReadThread() {
    // An empty Sink drains any waiting chunk but drops it; after an earlier Stop the thread is no
    // longer joinable and nothing happens here.
    if (thread_.joinable())
        Stop(Sink{});
}

void TReadThread::Run(std::shared_ptr<State> s, ReadFn read, PostFn post,
                      std::chrono::milliseconds interval, ReleaseFn release) {
    std::unique_lock lock(s->mutex);
    const auto stopping = [&] { return s->stop; };
    const auto running = [&] { return s->stop || !s->paused; };
    while (!s->stop) {
        s->changed.wait(lock, running);
        if (s->stop)
            break;
        if (s->ready) {
            // The bridge read runs unlocked, so Stop, SetPaused and Deliver never block behind a
            // slow read.
            lock.unlock();
            std::vector<std::uint8_t> buffer(kChunkSize); // fresh per read
            std::uint32_t got = 0;
            const int32_t status = read(buffer.data(), kChunkSize, &got);
            lock.lock();
            // A time-out that brought bytes still counts as data. A count above kChunkSize is
            // refused so that resize cannot grow the buffer. With status timed-out and got 0,
            // nothing is stored and the thread only sleeps.
            const bool data = (status == kHidUartSuccess || status == kHidUartReadTimedOut) &&
                              got > 0 && got <= kChunkSize;
            if (data) {
                // A pause that began during the read holds the chunk back.
                s->changed.wait(lock, running);
                // Once Stop has given up, the chunk has no receiver and is dropped.
                if (!s->abandoned) {
                    buffer.resize(got);
                    s->chunk = std::move(buffer);
                    s->hasChunk = true;
                    s->ready = false;
                }
            }
            if (s->stop)
                break; // a waiting Stop delivers what came; an abandoned thread drops it
            if (data) {
                // Posted under the lock: once a stop has begun nothing is posted,
                // so the owner may be gone by the time an abandoned read returns.
                post();
                s->changed.wait(lock, [&] { return s->ready || s->stop; });
                if (s->stop)
                    break;
            }
        }
        // This is the pause between reads; the stopping predicate lets Stop cut it short.
        s->changed.wait_for(lock, interval, stopping);
    }
    // The flag is set under the lock, so Stop's loop sees it before it could decide to abandon.
    s->finished = true;
    const bool abandoned = s->abandoned;
    s->changed.notify_all();
    lock.unlock();
    // Called without the lock and only by a thread that Stop left behind.
    if (abandoned && release)
        release();
}

bool TReadThread::Deliver(const std::shared_ptr<State>& s, const Sink& sink, bool force) {
    std::vector<std::uint8_t> chunk;
    {
        std::lock_guard lock(s->mutex);
        // force lets Stop drain a chunk even while paused.
        if (!s->hasChunk || (s->paused && !force))
            return false;
        chunk = std::move(s->chunk);
        s->chunk.clear();
        s->hasChunk = false;
    }
    s->changed.notify_all();
    // The sink runs unlocked, so a sink that calls SetPaused or HasPendingChunk does not deadlock
    // on the non-recursive mutex.
    if (sink)
        sink(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    {
        std::lock_guard lock(s->mutex);
        // ready is set only after the sink returns, which keeps one chunk in flight.
        s->ready = true;
    }
    s->changed.notify_all();
    return true;
}

void TReadThread::SetPaused(bool paused) {
    {
        std::lock_guard lock(state_->mutex);
        state_->paused = paused;
    }
    state_->changed.notify_all();
}

bool TReadThread::HasPendingChunk() const {
    std::lock_guard lock(state_->mutex);
    return state_->hasChunk;
}

bool TReadThread::Abandoned() const {
    std::lock_guard lock(state_->mutex);
    return state_->abandoned;
}

bool TReadThread::Stop(const Sink& sink, std::chrono::milliseconds bound) {
    // The deadline is fixed once, so deliveries and wake-ups in the loop never extend the bound.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(state_->mutex);
    state_->stop = true;
    state_->changed.notify_all();
    bool ended = true;
    for (;;) {
        if (state_->hasChunk) {
            lock.unlock();
            Deliver(state_, sink, true);
            lock.lock();
            continue;
        }
        if (state_->finished)
            break;
        // Any other wake-up loops again. Only a time-out with the thread unfinished and no chunk
        // waiting abandons it.
        if (state_->changed.wait_until(lock, deadline) == std::cv_status::timeout &&
            !state_->finished && !state_->hasChunk) {
            // Decided under the lock, so the thread knows at its end whether
            // the device is its to release.
            state_->abandoned = true;
            ended = false;
            break;
        }
    }
    lock.unlock();
    if (thread_.joinable()) {
        // Join only a thread known to have finished; detaching the other keeps Stop from waiting
        // on a stuck read.
        if (ended)
            thread_.join();
        else
            thread_.detach();
    }
    return ended;
}

} // namespace ql::bridge
