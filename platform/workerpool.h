// The request workers: a fixed number of threads that carry out requests
// from a queue, so that a long wait holds up nothing while the number of
// threads stays bounded; stopping lets the queue run dry and joins them all.
//
// A job may name a lane (a page, for calls that act in it): jobs of one lane
// run one at a time, in order, and those waiting for their lane wait in the
// queue, not on a worker. So calls piling up on a page that never settles
// hold one worker, and a call on any other page, or on none, finds a free one.
//
// A job may also have to start by a deadline (a call whose caller waits only
// so long): when the deadline passes while it waits, it never starts, and its
// late handler answers in its place at once, from a thread of the pool's own
// that keeps watch, so that no busy worker holds that answer up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class WorkerPool {
public:
    using Clock = std::chrono::steady_clock;

    struct StartBy {
        Clock::time_point deadline;
        // Runs in the job's place once the deadline has passed, told how many
        // jobs of its lane were ahead of it when it was queued (the one
        // running included).
        std::function<void(size_t ahead)> late;
    };

    WorkerPool(size_t threads, size_t longestQueue);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the job; false when the queue is full or the pool has stopped.
    // An empty lane is no lane: the job runs as soon as a worker is free.
    bool submit(std::function<void()> job, std::string lane = {}, std::optional<StartBy> startBy = std::nullopt);
    // Takes no more jobs, carries out those queued, and joins every thread.
    void stop();

private:
    struct Job {
        std::string lane;
        std::function<void()> run;
        std::optional<StartBy> startBy;
        size_t ahead = 0;
    };

    void work();
    void watch();
    // Takes the jobs whose deadline has passed out of the queue (with the lock held).
    std::vector<Job> takeLateJobs(Clock::time_point now);
    static void answerLate(Job& job);

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Job> jobs;
    std::set<std::string> busyLanes;
    size_t longestQueue;
    bool stopping = false;
    std::vector<std::thread> threads;
    std::thread watcher; // started by the first job with a deadline
};
