// The request workers: a bounded number of threads, a bounded queue, a stop
// that carries out what was queued and joins every thread, and lanes whose
// jobs wait their turn without holding a worker.
#include "platform/workerpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>
#include <stdexcept>

TEST(WorkerPool, CarriesOutQueuedJobsOnStopAndTakesNoneAfter)
{
    std::atomic<int> done = 0;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WorkerPool pool(1, 2);
    // The only worker is held, so the next two jobs fill the queue.
    EXPECT_TRUE(pool.submit([&] { released.wait(); ++done; }));
    int queued = 0;
    while (queued < 2 && pool.submit([&] { ++done; }))
        ++queued;
    EXPECT_FALSE(pool.submit([&] { ++done; })) << "the queue is full";
    release.set_value();
    pool.stop();
    EXPECT_EQ(done, 1 + queued);
    EXPECT_FALSE(pool.submit([&] { ++done; }));
}

TEST(WorkerPool, AJobThatThrowsLeavesTheWorkerWorking)
{
    WorkerPool pool(1, 4);
    std::promise<void> nextDone;
    pool.submit([] { throw std::runtime_error("a job's failure"); });
    pool.submit([&] { nextDone.set_value(); });
    nextDone.get_future().wait(); // the only worker took the next job
    pool.stop();
}

TEST(WorkerPool, ALongJobHoldsUpNoOther)
{
    WorkerPool pool(2, 16);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> quickDone;
    pool.submit([&] { released.wait(); });
    pool.submit([&] { quickDone.set_value(); });
    quickDone.get_future().wait(); // returns although the first job still runs
    release.set_value();
    pool.stop();
}

TEST(WorkerPool, JobsOfABusyLaneWaitTheirTurnWithoutHoldingAWorker)
{
    WorkerPool pool(2, 16);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> order;
    std::mutex orderMutex;
    auto note = [&](int number) {
        std::lock_guard lock(orderMutex);
        order.push_back(number);
    };
    pool.submit([&] { released.wait(); note(1); }, "page-1");
    // More calls on the held page queue behind it; they would take the other worker too.
    for (int number = 2; number <= 4; ++number)
        pool.submit([&, number] { note(number); }, "page-1");
    std::promise<void> otherDone, unlanedDone;
    pool.submit([&] { otherDone.set_value(); }, "page-2");
    pool.submit([&] { unlanedDone.set_value(); });
    otherDone.get_future().wait();
    unlanedDone.get_future().wait();
    release.set_value();
    pool.stop();
    EXPECT_EQ(order, (std::vector<int> {1, 2, 3, 4}));
}

// A job that must start by a deadline and is still waiting for its lane when
// the deadline passes never starts: its late handler answers at once, while
// the lane is still held, told how many jobs of its lane were ahead of it.
// Jobs without a deadline wait on; those of other lanes are not counted.
TEST(WorkerPool, AJobWhoseDeadlinePassesWhileItWaitsIsAnsweredLateAndNeverStarts)
{
    WorkerPool pool(2, 16);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex ranMutex;
    std::vector<std::string> ran;
    auto job = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(ranMutex);
            ran.push_back(name);
        };
    };
    std::promise<void> holding;
    pool.submit([&] { holding.set_value(); released.wait(); }, "page-1");
    holding.get_future().wait();
    pool.submit(job("patient"), "page-1");
    pool.submit(job("other page"), "page-2");
    struct Late {
        std::string name;
        WorkerPool::Clock::time_point deadline;
        size_t expectedAhead;
        std::promise<size_t> told;
    };
    auto now = WorkerPool::Clock::now();
    Late lateJobs[] = {
        {"soon", now + std::chrono::milliseconds(20), 2, {}},
        {"already", now, 3, {}},
    };
    for (Late& late : lateJobs)
        pool.submit(job(late.name), "page-1", WorkerPool::StartBy {late.deadline, [&late](size_t ahead) { late.told.set_value(ahead); }});
    for (Late& late : lateJobs)
        EXPECT_EQ(late.told.get_future().get(), late.expectedAhead) << late.name;

    release.set_value();
    pool.stop();
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string> {"other page", "patient"})) << "a late job ran";
}
