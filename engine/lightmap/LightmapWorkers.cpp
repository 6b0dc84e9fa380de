#include "engine/lightmap/LightmapWorkers.h"

#include <algorithm>
#include <thread>

LightmapWorkers::LightmapWorkers(int32_t threads)
{
    for (int32_t i = 0; i + 1 < threads; ++i)
        workers.emplace_back([this, i] { WorkerLoop(i); });
}

LightmapWorkers::~LightmapWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        wake.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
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
        nextItem = 0;
        itemsDone = 0;
        ++generation;
        wake.notify_all();
    }
    TakeChunks(GetThreadCount() - 1);
    std::unique_lock<std::mutex> lock(mutex);
    // Every item done and no worker still inside the job: the job object may go.
    finished.wait(lock, [this] { return itemsDone == jobCount && busy == 0; });
    job = nullptr;
}

void LightmapWorkers::WorkerLoop(int32_t worker)
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || (job && generation != seen); });
        if (stopping)
            return;
        seen = generation;
        ++busy;
        lock.unlock();
        TakeChunks(worker);
        lock.lock();
        --busy;
        if (itemsDone == jobCount && busy == 0)
            finished.notify_all();
    }
}

void LightmapWorkers::TakeChunks(int32_t worker)
{
    for (;;) {
        size_t begin;
        size_t end;
        const std::function<void(size_t, size_t, int32_t)>* work;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!job || nextItem >= jobCount)
                return;
            begin = nextItem;
            end = std::min(jobCount, begin + jobChunk);
            nextItem = end;
            work = job;
        }
        (*work)(begin, end, worker);
        std::lock_guard<std::mutex> lock(mutex);
        itemsDone += end - begin;
        if (itemsDone == jobCount && busy == 0)
            finished.notify_all();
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
        workers = std::make_unique<LightmapWorkers>(count);
    }
    return workers.get();
}

void SharedLightmapWorkers::SetThreads(int32_t count)
{
    std::lock_guard<std::mutex> lock(mutex);
    wanted = std::max(count, 0);
    workers.reset();
}
