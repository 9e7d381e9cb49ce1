/*
 * Runs submitted jobs one at a time, in order, on a single thread. Submit queues under the mutex
 * and wakes Run; Stop takes what is still queued and cancels it after the join.
 */
#include "tarnwick/platform/assets/internal/BackgroundWorker.h"

#include "tarnwick/platform/assets/internal/Lifetime.h"

namespace Platform::Assets::internal {

BackgroundWorker::BackgroundWorker() {
    // Started in the body because Run reads m_Stopping, which is declared after m_Thread and so
    // initialised later.
    m_Thread = std::thread([this] { Run(); });
}

BackgroundWorker::~BackgroundWorker() {
    Stop();
}

void BackgroundWorker::Submit(std::function<void()> job, std::function<void()> cancel) {
    EnsureLifetimeHooks();
    auto worker = Engine::Runtime::Use<BackgroundWorker>(Engine::Runtime::Slot::Files);
    {
        std::lock_guard lock(worker->m_Mutex);
        if (!worker->m_Stopping) {
            worker->m_Jobs.push_back({std::move(job), std::move(cancel)});
            worker->m_Wake.notify_one();
            return;
        }
    }
    if (cancel) cancel();
}

void BackgroundWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_Mutex);
            m_Wake.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
            if (m_Stopping) return;
            job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
        }
        // Runs unlocked, so Submit does not wait for a job in progress.
        job.work();
    }
}

void BackgroundWorker::Stop() {
    std::deque<Job> left;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
        // Taken under the same lock that sets m_Stopping, so a job is either run or cancelled, not
        // both or neither.
        left.swap(m_Jobs);
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
    for (auto& job : left)
        if (job.cancel) job.cancel();
}

}  // namespace Platform::Assets::internal
