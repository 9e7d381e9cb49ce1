// The engine's core: owner of every live scene object, the scenes, the frame loop and the
// main-thread queue.
//
// One frame step (Engine::Step) runs, in order:
//   1. frame time: the last frame's duration and the frame count are updated;
//   2. a pending scene load: in single mode every object not kept across loads is destroyed,
//      then the new scene's builder makes its objects;
//   3. OnFirstFrame of every active, enabled component that has not had it;
//   4. OnFrame of every active, enabled component, in the order the components were added;
//   5. the update step of the main-thread queue: work posted by worker threads, then one-frame
//      yields and wait-until tests, each once, in the order they were queued; then, in
//      further rounds, work posted while the step runs, so a chain of continuations goes on
//      in the same frame (bounded: see Post);
//   6. deferred destruction.
// A steady frame (no objects or components added or removed, no scene load) allocates
// nothing: the component pass walks the live lists and copies them only when they change
// during the pass, and the queues keep their buffers.
// Everything here runs on the main thread, except Post, which any thread may call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tarnwick/platform/engine/GameObject.h"

namespace Platform::Engine {

enum class LoadSceneMode { Single, Additive };

enum class FrameMode {
    Deterministic,  // every step lasts the fixed frame time; nothing sleeps
    RealTime,       // steps are paced to the target frame rate; time is the wall clock
};

class Engine {
public:
    // ---- frame loop ----
    static void SetMode(FrameMode mode);
    static FrameMode Mode();
    // The frame time used in deterministic mode (default 1/60 s).
    static void SetFixedFrameTime(float seconds);
    // The target frame rate of real-time mode (default 60; -1 or 0: no pacing).
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();

    // Runs one frame step (see above). In real-time mode it first waits for the frame's turn.
    static void Step();
    // Runs frame steps until `done` returns true or `maxFrames` have run; returns whether done.
    static bool RunUntil(const std::function<bool()>& done, std::int64_t maxFrames);

    static float DeltaTime();
    static double UnscaledTime();   // seconds since the engine started (or was reset)
    static std::int64_t FrameCount();
    static bool InFrame();

    // ---- main-thread queue ----
    // Queues work for the update step; callable from any thread. Work posted while an update
    // step runs (by the work it runs, or by a worker meanwhile) runs in a later round of the
    // same step, in the order it was posted. The rounds are bounded: at most kUpdateRounds,
    // and none starts later than kUpdateWait after the step's start (in real-time mode, nor
    // after the next frame is due); what is left runs at the next step.
    static void Post(std::function<void()> work);
    static constexpr int kUpdateRounds = 8;
    static constexpr std::chrono::milliseconds kUpdateWait{4};
    // Queues work that runs once at the next update step (main thread only): queued during an
    // update step, it waits for the next one.
    static void NextUpdate(std::function<void()> work);
    static bool IsMainThread();
    // Marks a result awaited during the update step that will arrive through Post (a worker's
    // job, a transfer): while such results are outstanding and the bounds allow, the step
    // waits for them instead of leaving their continuations to the next frame. Returns the
    // ticket to hand to ResultArrived when the result is delivered; 0 (nothing marked)
    // outside the update step or off the main thread. `held`, when it is already this step's
    // ticket, is returned as it is (a result is counted once). Completions call both (tasks/).
    static std::uint64_t ExpectResult(std::uint64_t held = 0);
    static void ResultArrived(std::uint64_t ticket);

    // ---- objects ----
    static void Register(std::shared_ptr<GameObject> obj);
    static std::vector<GameObject*> Objects();
    static GameObject* Find(const std::string& name);
    static void RequestDestroy(GameObject* obj);
    static bool IsLive(const GameObject* obj);
    // Called by scene objects right before their list of components changes, and by the
    // engine before its list of objects does: a running frame pass copies the lists then.
    static void BeforeComponentsChange();

    // ---- scenes ----
    using SceneBuilder = std::function<void()>;
    // Registers the builder that makes a scene's objects when it is loaded.
    static void RegisterScene(const std::string& name, SceneBuilder builder);
    static bool HasScene(const std::string& name);
    // Schedules a scene load for the next frame step; `done` runs after the scene is built.
    // An unknown name fails at once with an error.
    static void LoadScene(const std::string& name, LoadSceneMode mode,
                          std::function<void()> done = nullptr);
    // Loads now (outside a frame step; for start-up and tests).
    static void LoadSceneNow(const std::string& name, LoadSceneMode mode);
    static const std::string& ActiveScene();

    // ---- lifetime ----
    // Destroys every object, drops queued work and scenes, and resets the clock and mode;
    // cancels pending waits (their coroutines end with a cancellation). For tests and exit.
    static void Reset();
    // Called by Reset after the objects are gone and before the queues are drained: a layer
    // with work in flight stops it there and posts its end.
    static int AddResetHook(std::function<void()> hook);
    static void RemoveResetHook(int id);
    // True while Reset runs: waits resumed then end with a cancellation.
    static bool IsResetting();

    // Runs `fn`, writing an escaping error to the log as an unhandled error.
    static void Guard(const char* where, const std::function<void()>& fn);
};

}  // namespace Platform::Engine
