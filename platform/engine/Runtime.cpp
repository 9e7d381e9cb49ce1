#include "tarnwick/platform/engine/Runtime.h"

#include <array>
#include <mutex>

#include "tarnwick/platform/engine/Engine.h"

namespace Platform::Engine {
namespace {

struct RuntimeState {
    std::mutex mutex;
    std::array<std::shared_ptr<Runtime::Service>, Runtime::kSlots> slots;
    bool hooked = false;

    // At process exit the services stop in the same order as at a reset.
    ~RuntimeState() { StopAll(); }

    void StopAll() {
        for (int i = 0; i < Runtime::kSlots; ++i) {
            std::shared_ptr<Runtime::Service> s;
            {
                std::lock_guard lock(mutex);
                s = slots[i];
            }
            if (!s) continue;
            // The slot keeps the service while it stops, so a worker of that service asking
            // for it meanwhile reaches the one that is stopping, not a fresh one.
            s->Stop();
            std::lock_guard lock(mutex);
            if (slots[i] == s) slots[i].reset();
        }
    }
};

RuntimeState& R() {
    static RuntimeState state;
    return state;
}

}  // namespace

std::shared_ptr<Runtime::Service> Runtime::Acquire(
    Slot slot, const std::function<std::shared_ptr<Service>()>& make) {
    RuntimeState& r = R();
    bool hook = false;
    std::shared_ptr<Service> s;
    {
        std::lock_guard lock(r.mutex);
        auto& held = r.slots[static_cast<int>(slot)];
        if (!held) held = make();
        s = held;
        if (!r.hooked) hook = r.hooked = true;
    }
    if (hook) Engine::AddResetHook([] { Runtime::Stop(); });
    return s;
}

std::shared_ptr<Runtime::Service> Runtime::Peek(Slot slot) {
    RuntimeState& r = R();
    std::lock_guard lock(r.mutex);
    return r.slots[static_cast<int>(slot)];
}

void Runtime::Stop() {
    R().StopAll();
}

}  // namespace Platform::Engine
