#include "tarnwick/platform/analytics/internal/Workers.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace Platform::Analytics::internal {
namespace {

struct Pool {
    std::mutex mutex;
    std::condition_variable idle;
    std::list<std::thread> threads;
    std::list<std::thread::id> finished;  // threads whose job has ended, to be joined
    int running = 0;

    // Joins the threads whose jobs have ended. Caller holds the lock.
    void Reap() {
        for (auto id : finished) {
            for (auto it = threads.begin(); it != threads.end(); ++it) {
                if (it->get_id() != id) continue;
                it->join();
                threads.erase(it);
                break;
            }
        }
        finished.clear();
    }

    ~Pool() {
        std::list<std::thread> all;
        {
            std::lock_guard lock(mutex);
            all.swap(threads);
        }
        for (auto& t : all)
            if (t.joinable()) t.join();
    }
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

void RunOnWorker(std::function<void()> job) {
    Pool& p = ThePool();
    std::lock_guard lock(p.mutex);
    p.Reap();
    ++p.running;
    p.threads.emplace_back([&p, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            // dropped unobserved, as an error of a continuation nobody awaits
        }
        std::lock_guard inner(p.mutex);
        p.finished.push_back(std::this_thread::get_id());
        --p.running;
        p.idle.notify_all();
    });
}

bool WaitForWorkers(std::chrono::milliseconds bound) {
    Pool& p = ThePool();
    std::unique_lock lock(p.mutex);
    bool idle = p.idle.wait_for(lock, bound, [&] { return p.running == 0; });
    if (idle) p.Reap();
    return idle;
}

}  // namespace Platform::Analytics::internal
