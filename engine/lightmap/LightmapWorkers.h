#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A pool of worker threads for one job at a time whose items are independent: Run shares the items out in
// chunks to the workers and to the calling thread and returns when every item is done. Each item must write
// only its own output; the worker number (0 .. GetThreadCount() - 1, the calling thread the last) lets an item
// use per-thread scratch state.
class LightmapWorkers
{
public:
    // threads: the threads that work on a job, the calling thread included (at least 1). awake: how long a worker
    // (and the calling thread, for the last chunks) keeps looking for the next job before it sleeps, for jobs that
    // come one after another too short for waking a sleeping thread to pay; none: each sleeps at once.
    explicit LightmapWorkers(int32_t threads, std::chrono::microseconds awake = std::chrono::microseconds(0));
    LightmapWorkers(const LightmapWorkers&) = delete;
    LightmapWorkers& operator=(const LightmapWorkers&) = delete;
    // Stops and joins the workers.
    ~LightmapWorkers();

    int32_t GetThreadCount() const { return static_cast<int32_t>(workers.size()) + 1; }
    // Jobs of fewer chunks than this run on the calling thread alone, in one call.
    static constexpr size_t kMinimumChunks = 8;
    // Chunks a job gives each thread at least, as long as the chunks keep an item.
    static constexpr size_t kChunksPerThread = 4;

    // Runs work(begin, end, worker) over 0 .. count in chunks of at most chunk items, smaller ones when the job
    // has too few items for kChunksPerThread chunks a thread (a small job in one call).
    void Run(size_t count, size_t chunk, const std::function<void(size_t, size_t, int32_t)>& work);

private:
    void WorkerLoop(int32_t worker);
    // Takes and runs chunks of the current job until none is left.
    void TakeChunks(int32_t worker);

    // Whether every item of the job is done and no worker is still inside it.
    bool JobOver() const;

    std::vector<std::thread> workers;
    const std::chrono::microseconds awake;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    // Set under the mutex, before the generation that announces the job; read by the threads that took it.
    const std::function<void(size_t, size_t, int32_t)>* job = nullptr;
    size_t jobCount = 0;
    size_t jobChunk = 1;
    // Chunks are taken and told done without the mutex; the last one done tells the calling thread under it.
    std::atomic<size_t> nextItem{0};
    std::atomic<size_t> itemsDone{0};
    std::atomic<uint64_t> generation{0};
    std::atomic<int32_t> busy{0};
    std::atomic<bool> stopping{false};
};

// Workers shared by every caller of one kind of job, made when first wanted, one job at a time: a caller that finds
// them busy (another thread's job) works alone, with the same results.
class SharedLightmapWorkers
{
public:
    // mostThreads: the threads at most when one a core is asked for; awake: as LightmapWorkers'.
    explicit SharedLightmapWorkers(int32_t mostThreads,
                                   std::chrono::microseconds awakeFor = std::chrono::microseconds(0))
        : most(mostThreads), awake(awakeFor)
    {
    }

    // Held while a job runs on the workers; lock it with try_to_lock, and ask Get only while it is held.
    std::mutex& Mutex() { return mutex; }
    // The workers, made at the first call after SetThreads; null when one thread is asked for.
    LightmapWorkers* Get();
    // The threads of the next jobs (the calling thread included); 0: one a core, at most the most.
    void SetThreads(int32_t count);

private:
    const int32_t most;
    const std::chrono::microseconds awake;
    std::mutex mutex;
    int32_t wanted = 0;
    std::unique_ptr<LightmapWorkers> workers;
};
