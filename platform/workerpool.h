// The request workers: a fixed number of threads that carry out requests
// from a queue, so that a long wait holds up nothing while the number of
// threads stays bounded; stopping lets the queue run dry and joins them all.
//
// A job may name a lane (a page, for calls that act in it): jobs of one lane
// run one at a time, in order, and those waiting for their lane wait in the
// queue, not on a worker. So calls piling up on a page that never settles
// hold one worker, and a call on any other page, or on none, finds a free one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class WorkerPool {
public:
    WorkerPool(size_t threads, size_t longestQueue);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the job; false when the queue is full or the pool has stopped.
    // An empty lane is no lane: the job runs as soon as a worker is free.
    bool submit(std::function<void()> job, std::string lane = {});
    // Takes no more jobs, carries out those queued, and joins every thread.
    void stop();

private:
    struct Job {
        std::string lane;
        std::function<void()> run;
    };

    void work();

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Job> jobs;
    std::set<std::string> busyLanes;
    size_t longestQueue;
    bool stopping = false;
    std::vector<std::thread> threads;
};
