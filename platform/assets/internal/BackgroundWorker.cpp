#include "tarnwick/platform/assets/internal/BackgroundWorker.h"

#include "tarnwick/platform/assets/internal/Lifetime.h"

namespace Platform::Assets::internal {

BackgroundWorker& BackgroundWorker::Instance() {
    static BackgroundWorker* worker = new BackgroundWorker();
    return *worker;
}

void BackgroundWorker::Submit(std::function<void()> job, std::function<void()> cancel) {
    EnsureLifetimeHooks();
    std::lock_guard lock(m_Mutex);
    m_Jobs.push_back({std::move(job), std::move(cancel)});
    if (!m_Thread.joinable()) {
        m_Stopping = false;
        m_Thread = std::thread([this] { Run(); });
    }
    m_Wake.notify_one();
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
        job.work();
    }
}

void BackgroundWorker::Stop() {
    std::deque<Job> left;
    std::thread thread;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
        left.swap(m_Jobs);
        thread = std::move(m_Thread);
    }
    m_Wake.notify_all();
    if (thread.joinable()) thread.join();
    for (auto& job : left)
        if (job.cancel) job.cancel();
    std::lock_guard lock(m_Mutex);
    m_Stopping = false;
}

}  // namespace Platform::Assets::internal
