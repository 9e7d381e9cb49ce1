#include "tarnwick/platform/analytics/internal/Workers.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "tarnwick/platform/engine/Runtime.h"

namespace Platform::Analytics::internal {
namespace {

std::mutex g_ReleaseMutex;
std::function<void()> g_Release;

// Idle waits span services: a stop in between counts as idle.
std::mutex g_IdleMutex;
std::condition_variable g_Idle;
int g_Running = 0;

class Pool : public Engine::Runtime::Service {
public:
    ~Pool() override { Stop(); }

    void Run(std::function<void()> job) {
        std::lock_guard lock(m_Mutex);
        Reap();
        {
            std::lock_guard idle(g_IdleMutex);
            ++g_Running;
        }
        m_Threads.emplace_back([this, job = std::move(job)] {
            try {
                job();
            } catch (...) {
                // dropped unobserved, as an error of a continuation nobody awaits
            }
            {
                std::lock_guard lock(m_Mutex);
                m_Finished.push_back(std::this_thread::get_id());
            }
            std::lock_guard idle(g_IdleMutex);
            --g_Running;
            g_Idle.notify_all();
        });
    }

    void Stop() override {
        std::function<void()> release;
        {
            std::lock_guard lock(g_ReleaseMutex);
            release = g_Release;
        }
        if (release) release();
        // Threads may start further threads while they end: join until none is left.
        for (;;) {
            std::list<std::thread> all;
            {
                std::lock_guard lock(m_Mutex);
                if (m_Threads.empty()) return;
                all.swap(m_Threads);
                m_Finished.clear();
            }
            for (auto& t : all)
                if (t.joinable()) t.join();
        }
    }

private:
    // Joins the threads whose jobs have ended. Caller holds m_Mutex.
    void Reap() {
        for (auto id : m_Finished) {
            for (auto it = m_Threads.begin(); it != m_Threads.end(); ++it) {
                if (it->get_id() != id) continue;
                it->join();
                m_Threads.erase(it);
                break;
            }
        }
        m_Finished.clear();
    }

    std::mutex m_Mutex;
    std::list<std::thread> m_Threads;
    std::list<std::thread::id> m_Finished;  // threads whose job has ended, to be joined
};

}  // namespace

void RunOnWorker(std::function<void()> job) {
    Engine::Runtime::Use<Pool>(Engine::Runtime::Slot::Analytics)->Run(std::move(job));
}

bool WaitForWorkers(std::chrono::milliseconds bound) {
    std::unique_lock lock(g_IdleMutex);
    return g_Idle.wait_for(lock, bound, [] { return g_Running == 0; });
}

void SetBeforeStop(std::function<void()> release) {
    std::lock_guard lock(g_ReleaseMutex);
    g_Release = std::move(release);
}

}  // namespace Platform::Analytics::internal
