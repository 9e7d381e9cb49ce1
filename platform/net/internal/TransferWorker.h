// The HTTP client's worker thread: runs every transfer with curl multi and posts each end to
// the main thread. Internal to the net layer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tarnwick/platform/net/HttpClient.h"
#include "tarnwick/platform/tasks/Completion.h"

namespace Platform::Net::internal {

class TransferWorker {
public:
    static TransferWorker& Instance();

    // Queues a transfer; `done` is completed on the main thread when it ends.
    void Submit(HttpRequest request, Tasks::Completion<HttpResponse> done);

    // Aborts every transfer in flight and waits until the worker has let go of them; their
    // waits end with Tasks::Cancelled once the main thread runs its posted work.
    void AbortAll();

    int InFlight();

    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

private:
    struct Transfer;
    TransferWorker();
    void Run();
    void Start(Transfer& t);
    void Finish(Transfer& t, int curlCode);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);

    std::mutex m_Mutex;
    std::condition_variable m_AbortDone;
    std::vector<std::unique_ptr<Transfer>> m_Incoming;  // guarded by m_Mutex
    bool m_Stop = false;                                // guarded
    std::uint64_t m_AbortRequested = 0;                 // guarded: abort requests made
    std::uint64_t m_AbortHandled = 0;                   // guarded: abort requests handled
    int m_InFlight = 0;                                 // guarded

    std::vector<std::unique_ptr<Transfer>> m_Active;  // worker thread only
    void* m_Multi = nullptr;                          // CURLM*, worker thread after start
    int m_ResetHook = 0;
    std::thread m_Thread;
};

}  // namespace Platform::Net::internal
