// The request workers: a fixed number of threads that carry out requests
// from a queue, so that a long wait holds up nothing while the number of
// threads stays bounded; stopping lets the queue run dry and joins them all.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    WorkerPool(size_t threads, size_t longestQueue);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the job; false when the queue is full or the pool has stopped.
    bool submit(std::function<void()> job);
    // Takes no more jobs, carries out those queued, and joins every thread.
    void stop();

private:
    void work();

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::function<void()>> jobs;
    size_t longestQueue;
    bool stopping = false;
    std::vector<std::thread> threads;
};
