// The one owner of every worker thread of the platform layers.
//
// Who owns what:
//   - The runtime owns one service per slot below. A layer asks for its service with Use<T>();
//     the first call (or the first after a stop) makes it, and the service starts its threads
//     then. Nothing else in the platform layers starts a thread that outlives a call.
//   - Transfers (platform/net, TransferEngine): the libcurl multi loop, one thread; it also
//     runs the asset downloader's bookkeeping.
//   - Checks (platform/assets, internal/Downloads): a few threads that write the received
//     blocks of each file to its part file and feed them to the file's SHA-256, in order.
//   - Files (platform/assets, BackgroundWorker): one thread for blocking file work (reading
//     and verifying files, comparing a manifest with the cache, atomic writes).
//   - Analytics (platform/analytics): one thread per dependency check or continuation.
//
// Stop order: Stop() stops the services in slot order (transfers first, so nothing is still
// received; then the checkers, which have by then written what was received; then the file
// worker; then analytics) and drops them; each service's Stop joins its threads and posts the end of the
// work it held (with Engine::Post), so awaiting coroutines unwind at the next drain of the
// main-thread queue. Engine::Reset stops the runtime (a reset hook registered on the first
// Use), and the runtime stops at process exit too, when its one static instance goes away;
// nothing runs on a worker thread after Stop() has returned.
//
// Threads of callbacks: a service's own work and every callback a layer hands to it run on
// that service's threads; results reach the main thread only through Engine::Post. Use<T>()
// may be called from any thread; Stop() from the main thread (or at exit).
#pragma once

#include <functional>
#include <memory>

namespace Platform::Engine {

class Runtime {
public:
    // The services, in the order they stop.
    enum class Slot { Transfers = 0, Checks = 1, Files = 2, Analytics = 3 };
    static constexpr int kSlots = 4;

    class Service {
    public:
        virtual ~Service() = default;
        // Ends the service's work, posts the end of what it held, joins its threads. Called
        // once, before the service is dropped.
        virtual void Stop() = 0;
    };

    // The service in `slot`, made on first use. T must derive from Service and be
    // default-constructible; one slot holds one type.
    template <class T>
    static std::shared_ptr<T> Use(Slot slot) {
        return std::static_pointer_cast<T>(
            Acquire(slot, [] { return std::static_pointer_cast<Service>(std::make_shared<T>()); }));
    }
    // The service in `slot` if one runs; null otherwise (does not start one).
    static std::shared_ptr<Service> Peek(Slot slot);

    // Stops every running service in slot order and drops it. Idempotent; a later Use
    // starts a fresh service.
    static void Stop();

private:
    static std::shared_ptr<Service> Acquire(Slot slot,
                                            const std::function<std::shared_ptr<Service>()>& make);
};

}  // namespace Platform::Engine
