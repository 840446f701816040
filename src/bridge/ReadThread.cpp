#include "ReadThread.h"

#include "HidUartApi.h"

namespace ql::bridge {

TReadThread::TReadThread(ReadFn read, PostFn post, std::chrono::milliseconds interval)
    : state_(std::make_shared<State>()) {
    thread_ = std::thread(&TReadThread::Run, state_, std::move(read), std::move(post), interval);
}

TReadThread::~TReadThread() {
    if (thread_.joinable())
        Stop(Sink{});
}

void TReadThread::Run(std::shared_ptr<State> s, ReadFn read, PostFn post,
                      std::chrono::milliseconds interval) {
    std::unique_lock lock(s->mutex);
    auto ending = [&] { return s->stop || s->terminated; };
    while (!ending()) {
        s->changed.wait(lock, [&] { return ending() || !s->paused; });
        if (ending())
            break;
        if (s->ready) {
            lock.unlock();
            std::vector<std::uint8_t> buffer(kChunkSize); // fresh per read
            std::uint32_t got = 0;
            const int32_t status = read(buffer.data(), kChunkSize, &got);
            lock.lock();
            const bool data = (status == kHidUartSuccess || status == kHidUartReadTimedOut) &&
                              got > 0 && got <= kChunkSize;
            if (data) {
                // A pause that began during the read holds the chunk back.
                s->changed.wait(lock, [&] { return ending() || !s->paused; });
            }
            if (data && s->ready) {
                buffer.resize(got);
                s->chunk = std::move(buffer);
                s->hasChunk = true;
                s->ready = false;
                lock.unlock();
                post();
                lock.lock();
                // Until the main thread has handled it; when told to stop,
                // until it has at least taken it (Stop delivers it otherwise).
                s->changed.wait(lock, [&] { return s->ready || (ending() && !s->hasChunk); });
            }
        }
        s->changed.wait_for(lock, interval, ending);
    }
    s->finished = true;
    s->changed.notify_all();
}

bool TReadThread::Deliver(const std::shared_ptr<State>& s, const Sink& sink, bool force) {
    std::vector<std::uint8_t> chunk;
    {
        std::lock_guard lock(s->mutex);
        if (!s->hasChunk || (s->paused && !force))
            return false;
        chunk = std::move(s->chunk);
        s->chunk.clear();
        s->hasChunk = false;
    }
    s->changed.notify_all();
    if (sink)
        sink(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    {
        std::lock_guard lock(s->mutex);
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

bool TReadThread::Terminated() const {
    std::lock_guard lock(state_->mutex);
    return state_->terminated;
}

void TReadThread::Stop(const Sink& sink, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(state_->mutex);
    state_->stop = true;
    state_->changed.notify_all();
    while (!state_->finished) {
        if (state_->hasChunk) {
            lock.unlock();
            Deliver(state_, sink, true);
            lock.lock();
            continue;
        }
        if (!state_->terminated) {
            if (state_->changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                !state_->finished)
                state_->terminated = true;
        } else {
            state_->changed.wait(lock);
        }
    }
    lock.unlock();
    if (thread_.joinable())
        thread_.join();
}

} // namespace ql::bridge
