#include "engine/lightmap/LightmapWorkers.h"

#include <algorithm>
#include <thread>

#include "platform/process/CpuPause.h"

namespace {

// Looks until done() or the time is over; whether done() came true.
template <class Done>
bool LookAwhile(std::chrono::microseconds awake, Done&& done)
{
    if (awake.count() <= 0)
        return done();
    const auto until = std::chrono::steady_clock::now() + awake;
    for (uint32_t round = 0;; ++round) {
        if (done())
            return true;
        CpuPause();
        // The clock is read only now and then: it costs more than a look.
        if ((round & 63) == 63 && std::chrono::steady_clock::now() >= until)
            return done();
    }
}

} // namespace

LightmapWorkers::LightmapWorkers(int32_t threads, std::chrono::microseconds awakeFor) : awake(awakeFor)
{
    for (int32_t i = 0; i + 1 < threads; ++i)
        workers.emplace_back([this, i] { WorkerLoop(i); });
}

LightmapWorkers::~LightmapWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping.store(true, std::memory_order_release);
        wake.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
}

bool LightmapWorkers::JobOver() const
{
    return itemsDone.load(std::memory_order_acquire) == jobCount && busy.load(std::memory_order_acquire) == 0;
}

void LightmapWorkers::Run(size_t count, size_t chunk, const std::function<void(size_t, size_t, int32_t)>& work)
{
    if (count == 0)
        return;
    // A job of few items comes in smaller chunks, so that every thread gets some; one of very few items runs on
    // the calling thread: waking the workers would cost more than they save.
    const size_t threads = static_cast<size_t>(GetThreadCount());
    chunk = std::clamp<size_t>(count / (threads * kChunksPerThread), 1, std::max<size_t>(chunk, 1));
    if (workers.empty() || count < chunk * kMinimumChunks) {
        work(0, count, GetThreadCount() - 1);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        job = &work;
        jobCount = count;
        jobChunk = chunk;
        nextItem.store(0, std::memory_order_relaxed);
        itemsDone.store(0, std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
        wake.notify_all();
    }
    TakeChunks(GetThreadCount() - 1);
    LookAwhile(awake, [this] { return JobOver(); });
    // Every item done and no worker still inside the job, seen under the mutex (a worker joins a job under it): the
    // job object may go.
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return JobOver(); });
    job = nullptr;
}

void LightmapWorkers::WorkerLoop(int32_t worker)
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] {
            return stopping.load(std::memory_order_relaxed) ||
                   (job && generation.load(std::memory_order_relaxed) != seen);
        });
        if (stopping.load(std::memory_order_relaxed))
            return;
        seen = generation.load(std::memory_order_relaxed);
        busy.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        TakeChunks(worker);
        lock.lock();
        busy.fetch_sub(1, std::memory_order_acq_rel);
        if (JobOver())
            finished.notify_all();
        if (awake.count() > 0) {
            // The next job, when it comes soon, is taken without sleeping; the mutex is taken again to read it.
            lock.unlock();
            LookAwhile(awake, [&] {
                return stopping.load(std::memory_order_acquire) || generation.load(std::memory_order_acquire) != seen;
            });
            lock.lock();
        }
    }
}

void LightmapWorkers::TakeChunks(int32_t worker)
{
    for (;;) {
        const size_t begin = nextItem.fetch_add(jobChunk, std::memory_order_relaxed);
        if (begin >= jobCount)
            return;
        const size_t end = std::min(jobCount, begin + jobChunk);
        (*job)(begin, end, worker);
        if (itemsDone.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == jobCount) {
            std::lock_guard<std::mutex> lock(mutex);
            finished.notify_all();
        }
    }
}

LightmapWorkers* SharedLightmapWorkers::Get()
{
    if (!workers) {
        int32_t count = wanted;
        if (count <= 0)
            count = std::clamp(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, most);
        if (count <= 1)
            return nullptr;
        workers = std::make_unique<LightmapWorkers>(count, awake);
    }
    return workers.get();
}

void SharedLightmapWorkers::SetThreads(int32_t count)
{
    std::lock_guard<std::mutex> lock(mutex);
    wanted = std::max(count, 0);
    workers.reset();
}
