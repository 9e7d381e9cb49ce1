#include "tarnwick/platform/engine/Engine.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "tarnwick/platform/engine/Log.h"

namespace Platform::Engine {
namespace {

using Clock = std::chrono::steady_clock;

struct EngineState {
    // objects, in creation order; the map answers liveness without touching the object
    std::vector<std::shared_ptr<GameObject>> objects;
    std::unordered_map<const GameObject*, std::size_t> live;  // value unused but for debugging
    std::vector<GameObject*> pendingDestroy;

    std::map<std::string, Engine::SceneBuilder> scenes;
    std::string activeScene;
    int activeSceneId = 0;
    // Scene ids start at 1, so 0 is the id of objects created before the first load. Reset does
    // not restart the counter, so an id is not used again.
    int nextSceneId = 1;
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        std::function<void()> done;
    };
    std::vector<PendingLoad> pendingLoads;

    FrameMode mode = FrameMode::Deterministic;
    float fixedFrameTime = 1.0f / 60.0f;
    int targetFps = 60;
    float deltaTime = 0;
    double unscaledTime = 0;
    std::int64_t frameCount = 0;
    bool inFrame = false;
    Clock::time_point start = Clock::now();
    Clock::time_point lastFrame = Clock::now();
    Clock::time_point nextFrameDue = Clock::now();

    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex postMutex;
    std::condition_variable postArrived;        // a waiting update step wants to know
    bool updateWaiting = false;                 // guarded by postMutex
    std::vector<std::function<void()>> posted;  // from any thread
    std::vector<std::function<void()>> nextUpdate;  // main thread only
    // The update step's batches. The queues above and these trade buffers at every step, so
    // both keep their capacity and a steady frame allocates nothing.
    std::vector<std::function<void()>> postedRun;
    std::vector<std::function<void()>> nextRun;
    // The running update step: its id and the results it awaits (see ExpectResult).
    bool inUpdate = false;
    std::uint64_t updateId = 0;
    int expected = 0;

    // The component pass of steps 3 and 4 (see Step). Passes nest when a step runs inside a
    // step; the outermost one copies into the reused buffer.
    struct ComponentPass {
        std::vector<std::shared_ptr<Behaviour>>* copy;
        bool copied = false;
        ComponentPass* outer = nullptr;
    };
    ComponentPass* pass = nullptr;  // the innermost running pass
    std::vector<std::shared_ptr<Behaviour>> passCopy;
    int stepDepth = 0;

    std::map<int, std::function<void()>> resetHooks;
    int nextHookId = 1;
    bool resetting = false;
};

// The state is made on first use and not deleted, so destructors of static objects can still reach
// it at exit.
EngineState& S() {
    static EngineState* s = new EngineState();
    return *s;
}

std::uint64_t s_UpdateIds = 0;  // ids of update steps, never reused (0: none)

void Unhandled(const char* where, const std::string& what) {
    Log::Error(std::string("Unhandled error in ") + where + ": " + what);
}

// Guard without wrapping the call in a std::function, for the per-frame hooks.
template <class F>
void Guarded(const char* where, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Unhandled(where, e.what());
    } catch (...) {
        Unhandled(where, "unknown error");
    }
}

}  // namespace

void Engine::Guard(const char* where, const std::function<void()>& fn) { Guarded(where, fn); }

void Engine::SetMode(FrameMode mode) {
    S().mode = mode;
    // Without this restart the first real-time step would count the time spent before the switch
    // as its frame time.
    S().lastFrame = S().nextFrameDue = Clock::now();
}
FrameMode Engine::Mode() { return S().mode; }
void Engine::SetFixedFrameTime(float seconds) { S().fixedFrameTime = seconds; }
void Engine::SetTargetFrameRate(int fps) { S().targetFps = fps; }
int Engine::TargetFrameRate() { return S().targetFps; }
float Engine::DeltaTime() { return S().deltaTime; }
double Engine::UnscaledTime() {
    EngineState& s = S();
    if (s.mode == FrameMode::RealTime)
        return std::chrono::duration<double>(Clock::now() - s.start).count();
    return s.unscaledTime;
}
std::int64_t Engine::FrameCount() { return S().frameCount; }
bool Engine::InFrame() { return S().inFrame; }

bool Engine::IsMainThread() { return std::this_thread::get_id() == S().mainThread; }

void Engine::Post(std::function<void()> work) {
    EngineState& s = S();
    bool wake;
    {
        std::lock_guard lock(s.postMutex);
        s.posted.push_back(std::move(work));
        wake = s.updateWaiting;
    }
    if (wake) s.postArrived.notify_one();
}

std::uint64_t Engine::ExpectResult(std::uint64_t held) {
    EngineState& s = S();
    if (!s.inUpdate || !IsMainThread()) return 0;
    if (held == s.updateId) return held;
    ++s.expected;
    return s.updateId;
}

void Engine::ResultArrived(std::uint64_t ticket) {
    EngineState& s = S();
    if (ticket != 0 && s.inUpdate && ticket == s.updateId && IsMainThread()) --s.expected;
}

void Engine::NextUpdate(std::function<void()> work) { S().nextUpdate.push_back(std::move(work)); }

void Engine::Register(std::shared_ptr<GameObject> obj) {
    EngineState& s = S();
    BeforeComponentsChange();
    obj->m_SceneId = s.activeSceneId;
    s.live.emplace(obj.get(), 0);
    s.objects.push_back(std::move(obj));
}

std::vector<GameObject*> Engine::Objects() {
    std::vector<GameObject*> out;
    for (auto& o : S().objects)
        if (!o->m_Destroyed) out.push_back(o.get());
    return out;
}

GameObject* Engine::Find(const std::string& name) {
    for (auto& o : S().objects)
        if (!o->m_Destroyed && o->Name() == name) return o.get();
    return nullptr;
}

bool Engine::IsLive(const GameObject* obj) {
    EngineState& s = S();
    auto it = s.live.find(obj);
    // obj is dereferenced only once its address is found in the map, so null or an address already
    // dropped gives false without being read.
    return it != s.live.end() && !obj->m_Destroyed;
}

void Engine::RequestDestroy(GameObject* obj) {
    EngineState& s = S();
    if (obj->m_Destroyed) {
        // Destruction has run: drop the engine's reference (last, since callers may still
        // be inside the object's hooks, which hold their own references).
        s.live.erase(obj);
        auto it = std::find_if(s.objects.begin(), s.objects.end(),
                               [obj](auto& p) { return p.get() == obj; });
        if (it != s.objects.end()) {
            BeforeComponentsChange();
            auto keep = std::move(*it);
            s.objects.erase(it);
        }
        return;
    }
    s.pendingDestroy.push_back(obj);
}

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    S().scenes[name] = std::move(builder);
}
bool Engine::HasScene(const std::string& name) { return S().scenes.count(name) > 0; }
const std::string& Engine::ActiveScene() { return S().activeScene; }

void Engine::LoadScene(const std::string& name, LoadSceneMode mode, std::function<void()> done) {
    if (!HasScene(name)) throw std::runtime_error("Scene '" + name + "' is not known");
    S().pendingLoads.push_back({name, mode, std::move(done)});
}

void Engine::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    EngineState& s = S();
    auto it = s.scenes.find(name);
    if (it == s.scenes.end()) throw std::runtime_error("Scene '" + name + "' is not known");
    if (mode == LoadSceneMode::Single) {
        // DestroyNow removes entries from s.objects, so the loop walks a copy, whose references
        // also keep the objects readable for the m_Destroyed test.
        auto objects = s.objects;
        for (auto& o : objects) {
            // Children are passed over because they share the fate of their root: destroyed with
            // it or kept with it.
            if (o->m_Destroyed || o->m_Parent) continue;
            if (!o->m_KeepOnLoad) o->DestroyNow();
        }
    }
    s.activeScene = name;
    s.activeSceneId = s.nextSceneId++;
    auto builder = it->second;
    Guard("scene builder", builder);
}

namespace {
// Repeats until no request is left, since a hook may ask for further destruction. IsLive skips
// what an earlier entry took along: with a parent and then its child queued, destroying the parent
// ends the child too.
void RunDestroys() {
    EngineState& s = S();
    while (!s.pendingDestroy.empty()) {
        auto pending = std::move(s.pendingDestroy);
        s.pendingDestroy.clear();
        for (GameObject* o : pending)
            if (Engine::IsLive(o)) GameObject::DestroyImmediate(o);
    }
}
}  // namespace

void Engine::BeforeComponentsChange() {
    EngineState& s = S();
    // Every running pass that still walks the live lists copies them as they are now, which
    // is as they were at its start: this is the first change since then.
    for (EngineState::ComponentPass* p = s.pass; p && !p->copied; p = p->outer) {
        p->copy->clear();
        for (auto& o : s.objects)
            if (!o->m_Destroyed)
                for (auto& c : o->m_Components) p->copy->push_back(c);
        p->copied = true;
    }
}

namespace {
void RunBatch(std::vector<std::function<void()>>& batch, const char* where) {
    for (auto& w : batch) Engine::Guard(where, w);
    batch.clear();  // keeps the capacity
}
}  // namespace

void Engine::Step() {
    EngineState& s = S();
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(s.stepDepth);
    const bool outermost = s.stepDepth == 1;

    // 1. frame time
    if (s.mode == FrameMode::RealTime) {
        if (s.targetFps > 0) {
            auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / s.targetFps));
            auto now = Clock::now();
            if (s.nextFrameDue > now) std::this_thread::sleep_until(s.nextFrameDue);
            s.nextFrameDue = std::max(s.nextFrameDue + period, Clock::now() - period);
        }
        auto now = Clock::now();
        s.deltaTime = std::chrono::duration<float>(now - s.lastFrame).count();
        s.lastFrame = now;
        s.unscaledTime = std::chrono::duration<double>(now - s.start).count();
    } else {
        s.deltaTime = s.fixedFrameTime;
        s.unscaledTime += s.fixedFrameTime;
    }
    ++s.frameCount;
    s.inFrame = true;

    // 2. scene loads
    if (!s.pendingLoads.empty()) {
        auto loads = std::move(s.pendingLoads);
        s.pendingLoads.clear();
        for (auto& l : loads) {
            Guard("scene load", [&] { LoadSceneNow(l.name, l.mode); });
            if (l.done) Guard("scene load completion", l.done);
        }
    }

    // 3 and 4: the components that exist at the start of the step. The pass walks the live
    // lists; the first change to the objects or their components during it copies them as
    // they were (BeforeComponentsChange), and the pass goes on over the copy, which also
    // keeps a component destroyed meanwhile alive until the pass ends.
    {
        std::vector<std::shared_ptr<Behaviour>> nestedCopy;  // a step inside a step only
        EngineState::ComponentPass pass{outermost ? &s.passCopy : &nestedCopy, false, s.pass};
        s.pass = &pass;
        struct EndPass {
            EngineState& s;
            EngineState::ComponentPass& pass;
            ~EndPass() {
                s.pass = pass.outer;
                pass.copy->clear();
            }
        } endPass{s, pass};
        auto walk = [&](auto&& visit) {
            std::size_t done = 0;  // components visited, in the order of the copy
            if (!pass.copied) {
                for (std::size_t i = 0; i < s.objects.size() && !pass.copied; ++i) {
                    GameObject* o = s.objects[i].get();
                    if (o->m_Destroyed) continue;
                    for (std::size_t j = 0; j < o->m_Components.size(); ++j) {
                        Behaviour* c = o->m_Components[j].get();
                        ++done;
                        visit(c);
                        if (pass.copied) break;
                    }
                }
                if (!pass.copied) return;
            }
            auto& copy = *pass.copy;
            for (; done < copy.size(); ++done) visit(copy[done].get());
        };
        walk([](Behaviour* c) {
            if (!c->m_Started && c->IsActiveAndEnabled()) {
                c->m_Started = true;
                Guarded("OnFirstFrame", [c] { c->OnFirstFrame(); });
            }
        });
        walk([](Behaviour* c) {
            if (c->m_Started && c->IsActiveAndEnabled()) Guarded("OnFrame", [c] { c->OnFrame(); });
        });
    }

    // 5. update step of the main-thread queue. The first round runs what was posted before
    // this point, then the frame waits queued before this point (waits queued from here on
    // are for the next step). Later rounds run what is posted meanwhile, so a chain of
    // continuations goes on in this step: while results awaited in this step are still to
    // come (ExpectResult), the step waits for them; never more than kUpdateRounds rounds,
    // and no round starts kUpdateWait after the step began (in real-time mode, nor after the
    // next frame is due).
    {
        std::vector<std::function<void()>> nestedPosted, nestedNext;  // a step inside a step only
        auto& postedRun = outermost ? s.postedRun : nestedPosted;
        auto& nextRun = outermost ? s.nextRun : nestedNext;
        nextRun.swap(s.nextUpdate);
        const bool wasInUpdate = s.inUpdate;
        const std::uint64_t outerId = s.updateId;
        const int outerExpected = s.expected;
        s.inUpdate = true;
        s.updateId = ++s_UpdateIds;
        s.expected = 0;
        auto deadline = Clock::now() + kUpdateWait;
        if (s.mode == FrameMode::RealTime && s.targetFps > 0) deadline = std::min(deadline, s.nextFrameDue);
        for (int round = 0; round < kUpdateRounds; ++round) {
            if (round > 0) {
                std::unique_lock lock(s.postMutex);
                if (s.posted.empty()) {
                    if (s.expected <= 0) break;
                    s.updateWaiting = true;
                    s.postArrived.wait_until(lock, deadline, [&s] { return !s.posted.empty(); });
                    s.updateWaiting = false;
                    if (s.posted.empty()) break;
                }
                postedRun.swap(s.posted);
            } else {
                std::lock_guard lock(s.postMutex);
                postedRun.swap(s.posted);
            }
            RunBatch(postedRun, "posted work");
            if (round == 0) RunBatch(nextRun, "frame wait");
            if (Clock::now() >= deadline) break;
        }
        s.inUpdate = wasInUpdate;
        s.updateId = outerId;
        s.expected = outerExpected;
    }

    // 6. deferred destruction
    RunDestroys();
    s.inFrame = false;
}

bool Engine::RunUntil(const std::function<bool()>& done, std::int64_t maxFrames) {
    for (std::int64_t i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

int Engine::AddResetHook(std::function<void()> hook) {
    EngineState& s = S();
    int id = s.nextHookId++;
    s.resetHooks.emplace(id, std::move(hook));
    return id;
}

void Engine::RemoveResetHook(int id) { S().resetHooks.erase(id); }

bool Engine::IsResetting() { return S().resetting; }

void Engine::Reset() {
    EngineState& s = S();
    s.resetting = true;
    // Objects go first, so their hooks run while the queues still exist.
    auto objects = s.objects;
    for (auto& o : objects)
        if (!o->m_Destroyed && !o->m_Parent) o->DestroyNow();
    RunDestroys();
    // Layers with work in flight (transfers on worker threads) stop it and post its end.
    auto hooks = s.resetHooks;
    for (auto& [id, h] : hooks) Guard("reset", h);
    // Queued waits run now and end with a cancellation; what they queue in turn is drained
    // too (bounded: a cancelled wait does not wait again).
    for (int round = 0; round < 1000; ++round) {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard lock(s.postMutex);
            posted.swap(s.posted);
        }
        auto next = std::move(s.nextUpdate);
        s.nextUpdate.clear();
        if (posted.empty() && next.empty()) break;
        for (auto& w : posted) Guard("posted work", w);
        for (auto& w : next) Guard("frame wait", w);
    }
    // Work that kept queueing itself through every round is dropped.
    {
        std::lock_guard lock(s.postMutex);
        s.posted.clear();
    }
    s.nextUpdate.clear();
    s.resetting = false;
    BeforeComponentsChange();
    s.objects.clear();
    s.live.clear();
    s.pendingDestroy.clear();
    s.scenes.clear();
    s.pendingLoads.clear();
    s.activeScene.clear();
    s.activeSceneId = 0;
    s.mode = FrameMode::Deterministic;
    s.fixedFrameTime = 1.0f / 60.0f;
    s.targetFps = 60;
    s.deltaTime = 0;
    s.unscaledTime = 0;
    s.frameCount = 0;
    s.inFrame = false;
    s.start = s.lastFrame = s.nextFrameDue = Clock::now();
    s.mainThread = std::this_thread::get_id();
}

}  // namespace Platform::Engine
