#include "platform/workerpool.h"

#include "platform/log.h"

#include <algorithm>
#include <exception>

WorkerPool::WorkerPool(size_t threadCount, size_t longestQueue)
    : longestQueue(longestQueue)
{
    for (size_t index = 0; index < threadCount; ++index)
        threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::submit(std::function<void()> job, std::string lane)
{
    {
        std::lock_guard lock(mutex);
        if (stopping || jobs.size() >= longestQueue)
            return false;
        jobs.push_back({std::move(lane), std::move(job)});
    }
    queued.notify_all();
    return true;
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    queued.notify_all();
    for (std::thread& thread : threads) {
        if (thread.joinable())
            thread.join();
    }
    threads.clear();
}

void WorkerPool::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // The first job whose lane is free; stopping, the queue still runs dry.
            auto next = jobs.end();
            queued.wait(lock, [&] {
                next = std::find_if(jobs.begin(), jobs.end(), [&](const Job& waiting) {
                    return waiting.lane.empty() || !busyLanes.contains(waiting.lane);
                });
                return next != jobs.end() || (stopping && jobs.empty());
            });
            if (next == jobs.end())
                return;
            job = std::move(*next);
            jobs.erase(next);
            if (!job.lane.empty())
                busyLanes.insert(job.lane);
        }
        // The lane is free again however the job ends.
        struct FreeLane {
            WorkerPool& pool;
            const std::string& lane;
            ~FreeLane()
            {
                if (lane.empty())
                    return;
                {
                    std::lock_guard lock(pool.mutex);
                    pool.busyLanes.erase(lane);
                }
                pool.queued.notify_all();
            }
        } freeLane {*this, job.lane};
        // A job answers its own failures; one that escapes is logged, and the
        // worker goes on, since an exception out of a thread ends the app.
        try {
            job.run();
        } catch (const std::exception& error) {
            logMessage(std::string("a request worker's job failed: ") + error.what());
        } catch (...) {
            logMessage("a request worker's job failed");
        }
    }
}
