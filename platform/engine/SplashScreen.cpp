#include "tarnwick/platform/engine/SplashScreen.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "tarnwick/platform/engine/Engine.h"

namespace Platform::Engine {
namespace {

struct SplashState {
    std::mutex mutex;
    std::condition_variable stopped;
    std::map<int, std::function<void()>> hooks;
    int nextId = 1;
    bool showing = false;
    int stops = 0;
    std::optional<SplashStopBehavior> last;
};

SplashState& S() {
    static SplashState* s = new SplashState();  // worker threads may stop it during exit
    return *s;
}

}  // namespace

int SplashScreen::AddBeforeSplashHook(std::function<void()> hook) {
    std::lock_guard lock(S().mutex);
    int id = S().nextId++;
    S().hooks.emplace(id, std::move(hook));
    return id;
}

void SplashScreen::RemoveBeforeSplashHook(int id) {
    std::lock_guard lock(S().mutex);
    S().hooks.erase(id);
}

void SplashScreen::Begin() {
    // Hooks run from a copy with the mutex free, because a hook may call Stop, which locks the
    // same mutex.
    std::map<int, std::function<void()>> hooks;
    {
        std::lock_guard lock(S().mutex);
        hooks = S().hooks;
    }
    for (auto& [id, hook] : hooks) Engine::Guard("before-splash hook", hook);
    std::lock_guard lock(S().mutex);
    // Read after the hooks, so a Stop made by a hook or before Begin keeps the screen hidden.
    S().showing = S().stops == 0;
}

bool SplashScreen::IsShowing() {
    std::lock_guard lock(S().mutex);
    return S().showing;
}

void SplashScreen::Stop(SplashStopBehavior behavior) {
    std::lock_guard lock(S().mutex);
    S().showing = false;
    ++S().stops;
    S().last = behavior;
    S().stopped.notify_all();
}

int SplashScreen::StopCount() {
    std::lock_guard lock(S().mutex);
    return S().stops;
}

std::optional<SplashStopBehavior> SplashScreen::LastStopBehavior() {
    std::lock_guard lock(S().mutex);
    return S().last;
}

bool SplashScreen::WaitUntilStopped(std::chrono::milliseconds bound) {
    std::unique_lock lock(S().mutex);
    // Waits on the count, not on showing, which is also false before Begin. An earlier Stop
    // returns true at once, and spurious wake-ups are ignored.
    return S().stopped.wait_for(lock, bound, [] { return S().stops > 0; });
}

void SplashScreen::Reset() {
    std::lock_guard lock(S().mutex);
    S().showing = false;
    S().stops = 0;
    S().last.reset();
}

}  // namespace Platform::Engine
