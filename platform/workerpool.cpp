/*
 * Runs queued jobs on a fixed set of threads, with one more thread that answers jobs whose
 * deadline passes in the queue. The queue, the busy lanes and the stopping flag are shared under
 * one mutex, and one condition variable wakes workers and watch alike. A job leaves the queue
 * under the lock, either to a worker or to the watch, so it is run or answered late, not both.
 * Jobs and late handlers run with the lock released, so they may submit further jobs.
 */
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

bool WorkerPool::submit(std::function<void()> job, std::string lane, std::optional<StartBy> startBy)
{
    {
        std::lock_guard lock(mutex);
        // The limit counts waiting jobs only; those already on a worker have left the queue.
        if (stopping || jobs.size() >= longestQueue)
            return false;
        size_t ahead = 0;
        if (!lane.empty()) {
            // Counted before the job itself is queued: with one job of the lane running and two
            // waiting, ahead is 3.
            ahead = static_cast<size_t>(busyLanes.contains(lane))
                + static_cast<size_t>(std::count_if(jobs.begin(), jobs.end(), [&](const Job& waiting) { return waiting.lane == lane; }));
        }
        if (startBy && !watcher.joinable())
            watcher = std::thread([this] { watch(); });
        jobs.push_back({std::move(lane), std::move(job), std::move(startBy), ahead});
    }
    // Wakes all, since a single wake-up could land on the watch, or on a worker when the watch
    // needs to learn of a new deadline.
    queued.notify_all();
    return true;
}

// Must not be called from a job or a late handler, as that thread would then join itself. A later
// call finds nothing left to join, so the destructor may follow an explicit stop.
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
    // The workers have run the queue dry: the watch ends too.
    queued.notify_all();
    if (watcher.joinable())
        watcher.join();
}

std::vector<WorkerPool::Job> WorkerPool::takeLateJobs(Clock::time_point now)
{
    std::vector<Job> late;
    for (auto job = jobs.begin(); job != jobs.end();) {
        if (job->startBy && job->startBy->deadline <= now) {
            late.push_back(std::move(*job));
            job = jobs.erase(job);
        } else {
            ++job;
        }
    }
    return late;
}

// Expects a job with startBy set. Exceptions end here because one that left a pool thread would
// end the process.
void WorkerPool::answerLate(Job& job)
{
    try {
        job.startBy->late(job.ahead);
    } catch (const std::exception& error) {
        logMessage(std::string("a late request's answer failed: ") + error.what());
    } catch (...) {
        logMessage("a late request's answer failed");
    }
}

void WorkerPool::watch()
{
    std::unique_lock lock(mutex);
    for (;;) {
        std::vector<Job> late = takeLateJobs(Clock::now());
        if (!late.empty()) {
            lock.unlock();
            for (Job& job : late)
                answerLate(job);
            lock.lock();
            // Answering took time without the lock, so the queue and the clock are looked at
            // afresh before any wait.
            continue;
        }
        if (stopping && jobs.empty())
            return;
        // Recomputed on each round, since the job that set the last wake-up may have been taken by
        // a worker meanwhile.
        std::optional<Clock::time_point> earliest;
        for (const Job& job : jobs) {
            if (job.startBy && (!earliest || job.startBy->deadline < *earliest))
                earliest = job.startBy->deadline;
        }
        // A new job, or a deadline reached.
        if (earliest)
            queued.wait_until(lock, *earliest);
        else
            queued.wait(lock);
    }
}

void WorkerPool::work()
{
    for (;;) {
        Job job;
        bool late = false;
        {
            std::unique_lock lock(mutex);
            // The first job whose lane is free; stopping, the queue still runs dry.
            auto next = jobs.end();
            queued.wait(lock, [&] {
                // Searching from the front keeps a lane's jobs in order. With lane A busy and A, B
                // waiting, B is taken and A stays first for its lane.
                next = std::find_if(jobs.begin(), jobs.end(), [&](const Job& waiting) {
                    return waiting.lane.empty() || !busyLanes.contains(waiting.lane);
                });
                return next != jobs.end() || (stopping && jobs.empty());
            });
            if (next == jobs.end())
                return;
            job = std::move(*next);
            jobs.erase(next);
            late = job.startBy && job.startBy->deadline <= Clock::now();
            // Marked under the same lock that took the job out, so no other worker can start a
            // second job of this lane. A late job never occupies its lane.
            if (!late && !job.lane.empty())
                busyLanes.insert(job.lane);
        }
        // Its deadline passed before the watch saw it: it never starts.
        if (late) {
            answerLate(job);
            continue;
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
                // A job passed over because of this lane may be ready now, and workers waiting for
                // one must look again.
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
