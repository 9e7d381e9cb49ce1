#include "tarnwick/platform/assets/internal/Lifetime.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/assets/AsyncOperation.h"
#include "tarnwick/platform/assets/internal/BackgroundWorker.h"
#include "tarnwick/platform/assets/internal/TransferWorker.h"
#include "tarnwick/platform/engine/Engine.h"

namespace Platform::Assets::internal {
namespace {
std::vector<std::weak_ptr<AsyncOperation>>& Live() {
    static auto* live = new std::vector<std::weak_ptr<AsyncOperation>>();
    return *live;
}

void StopThreads() {
    TransferWorker::Instance().Stop();
    BackgroundWorker::Instance().Stop();
}
}  // namespace

void EnsureLifetimeHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        OPENSSL_init_crypto(0, nullptr);
        // Registered after the libraries' own exit handlers, so it runs before them: no
        // worker still hashes or transfers while they tear down.
        std::atexit(StopThreads);
        Engine::Engine::AddResetHook([] { AssetsManager::Destroy(); });
    });
}

void TrackOperation(const std::shared_ptr<AsyncOperation>& op) {
    auto& live = Live();
    if (live.size() > 64 && live.size() == live.capacity()) {
        std::erase_if(live, [](const auto& w) {
            auto p = w.lock();
            return !p || p->IsDone();
        });
    }
    live.push_back(op);
}

void StopEverything() {
    StopThreads();
    auto live = std::move(Live());
    Live().clear();
    for (auto& w : live)
        if (auto op = w.lock()) op->FinishCancelled();
}

}  // namespace Platform::Assets::internal
