/*
 * Runs queued jobs on a fixed set of threads, started in order of submission. One mutex guards the
 * queue and the stopping flag, and the condition variable wakes workers for a new job or for the
 * stop.
 */
#include "app/host/workerpool.h"

#include "app/applog.h"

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

bool WorkerPool::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex);
        // Only waiting jobs count towards the limit; those being run have left the queue.
        if (stopping || jobs.size() >= longestQueue)
            return false;
        jobs.push_back(std::move(job));
    }
    queued.notify_one();
    return true;
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    queued.notify_all();
    // Joined without the mutex, which the workers need to empty the queue. A job must not call
    // stop, since its thread would join itself.
    for (std::thread& thread : threads) {
        if (thread.joinable())
            thread.join();
    }
    threads.clear();
}

void WorkerPool::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            queued.wait(lock, [&] { return stopping || !jobs.empty(); });
            // Empty here means stopping, so a worker leaves only when no queued job remains.
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // A job answers its own failures; one that escapes is logged, and the
        // worker goes on, since an exception out of a thread ends the app.
        try {
            job();
        } catch (const std::exception& error) {
            logMessage(std::string("a request worker's job failed: ") + error.what());
        } catch (...) {
            logMessage("a request worker's job failed");
        }
    }
}
