#include "tarnwick/platform/assets/internal/Lifetime.h"

#include <openssl/crypto.h>

#include <mutex>
#include <vector>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/assets/AsyncOperation.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Runtime.h"

namespace Platform::Assets::internal {
namespace {
std::vector<std::weak_ptr<AsyncOperation>>& Live() {
    static auto* live = new std::vector<std::weak_ptr<AsyncOperation>>();
    return *live;
}
}  // namespace

void EnsureLifetimeHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No exit handler of its own: the runtime's threads, which hash, stop at exit before
        // anything the library holds could be torn down under them.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        Engine::Engine::AddResetHook([] { AssetsManager::Destroy(); });
    });
}

void TrackOperation(const std::shared_ptr<AsyncOperation>& op) {
    auto& live = Live();
    // Prunes only when the next push would reallocate: with 128 entries in a full vector, finished
    // and expired ones go first, while a list of up to 64 is left alone.
    if (live.size() > 64 && live.size() == live.capacity()) {
        std::erase_if(live, [](const auto& w) {
            auto p = w.lock();
            return !p || p->IsDone();
        });
    }
    live.push_back(op);
}

void StopEverything() {
    Engine::Runtime::Stop();
    auto live = std::move(Live());
    Live().clear();
    for (auto& w : live)
        if (auto op = w.lock()) op->FinishCancelled();
}

}  // namespace Platform::Assets::internal
