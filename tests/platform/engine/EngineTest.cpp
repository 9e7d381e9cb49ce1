// Frame loop: time in both modes, the main-thread queue and its update step (rounds, their
// bounds, the results they wait for), and the component pass when the scene changes under it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/tasks/Completion.h"
#include "tarnwick/platform/tasks/Task.h"
#include "tarnwick/platform/tasks/Waits.h"
#include "support/EngineFixture.h"
#include "support/FrameLoop.h"

using namespace Platform::Engine;
using Platform::Tasks::Completion;
using Platform::Tasks::Task;

namespace {

using FrameLoop = TestSupport::EngineFixture;

// A worker thread that runs jobs in order, as the platform's workers do.
class Worker {
public:
    Worker() : m_Thread([this] { Run(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_one();
        m_Thread.join();
    }
    void Submit(std::function<void()> job) {
        {
            std::lock_guard lock(m_Mutex);
            m_Jobs.push_back(std::move(job));
        }
        m_Wake.notify_one();
    }
    // A completion set on the main thread, through Post, with `value` after `delay`.
    Completion<int> Answer(int value, std::chrono::microseconds delay = {}) {
        Completion<int> done;
        Submit([done, value, delay]() mutable {
            std::this_thread::sleep_for(delay);
            Engine::Post([done, value]() mutable { done.SetResult(value); });
        });
        return done;
    }

private:
    void Run() {
        std::unique_lock lock(m_Mutex);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_Stop || !m_Jobs.empty(); });
            if (m_Jobs.empty()) return;
            auto job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Jobs;
    bool m_Stop = false;
    std::thread m_Thread;
};

}  // namespace

TEST_F(FrameLoop, DeterministicTimeAdvancesByTheFixedFrame) {
    Engine::SetFixedFrameTime(0.5f);
    Engine::Step();
    Engine::Step();
    EXPECT_EQ(Engine::FrameCount(), 2);
    EXPECT_FLOAT_EQ(Engine::DeltaTime(), 0.5f);
    EXPECT_DOUBLE_EQ(Engine::UnscaledTime(), 1.0);
}

TEST_F(FrameLoop, RealTimeModePacesToTheTargetRate) {
    Engine::SetMode(FrameMode::RealTime);
    Engine::SetTargetFrameRate(100);
    double start = Engine::UnscaledTime();
    for (int i = 0; i < 5; ++i) Engine::Step();
    // five paced steps at 100 per second take at least about 40 ms
    EXPECT_GE(Engine::UnscaledTime() - start, 0.035);
    EXPECT_GT(Engine::DeltaTime(), 0.0f);
}

TEST_F(FrameLoop, WorkPostedFromAWorkerRunsOnTheMainThreadAtAStep) {
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] { Engine::Post([&] { ranOnMain = Engine::IsMainThread(); }); });
    worker.join();
    EXPECT_FALSE(ranOnMain);
    Engine::Step();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(FrameLoop, UpdateStepRunsPostedWorkThenFrameWaitsThenWhatTheyPosted) {
    std::vector<std::string> ran;
    auto note = [&](std::string what) { return [&ran, what] { ran.push_back(what); }; };
    Engine::Post([&] {
        ran.push_back("posted 1");
        Engine::Post(note("posted by posted 1"));
        Engine::NextUpdate(note("next update queued by posted 1"));
    });
    Engine::Post(note("posted 2"));
    Engine::NextUpdate([&] {
        ran.push_back("next update");
        Engine::Post([&] {
            ran.push_back("posted by next update");
            Engine::Post(note("posted in round 2"));
        });
    });
    Engine::Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"posted 1", "posted 2", "next update", "posted by posted 1",
                                             "posted by next update", "posted in round 2"}));
    ran.clear();
    Engine::Step();  // a frame wait queued during an update step waits for the next one
    EXPECT_EQ(ran, (std::vector<std::string>{"next update queued by posted 1"}));
}

TEST_F(FrameLoop, WorkThatPostsAgainIsBoundedPerStepAndGoesOnInTheNext) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        Engine::Post(again);
    };
    Engine::Post(again);
    Engine::Step();
    // one run per round; the time bound may end the step sooner on a busy machine
    EXPECT_GE(runs, 2);
    EXPECT_LE(runs, Engine::kUpdateRounds);
    int first = runs;
    Engine::Step();
    EXPECT_GT(runs, first);
    EXPECT_LE(runs, first + Engine::kUpdateRounds);
    Engine::Reset();  // drains the last repost once; nothing is left queued after it
    int afterReset = runs;
    Engine::Step();
    EXPECT_EQ(runs, afterReset);
}

TEST_F(FrameLoop, ResultsAwaitedInTheUpdateStepContinueInTheSameStep) {
    Worker worker;
    std::vector<int> got;
    std::vector<std::int64_t> frames;
    auto chain = [&]() -> Task<> {
        for (int i = 1; i <= 3; ++i) {
            auto answer = worker.Answer(i);
            got.push_back(co_await answer);
            frames.push_back(Engine::FrameCount());
            EXPECT_TRUE(Engine::IsMainThread());
        }
    };
    // A chain of three worker trips started from the update step ends in that step. The
    // step waits a bounded time for each, so a busy machine may push a trip to the next
    // frame: the claim is that a prompt trip costs no frame, tried a few times.
    bool sameFrame = false;
    for (int attempt = 0; attempt < 5 && !sameFrame; ++attempt) {
        got.clear();
        frames.clear();
        Task<> task;
        Engine::Post([&] { task = chain(); });
        std::int64_t frame = Engine::FrameCount() + 1;
        ASSERT_TRUE(Engine::RunUntil([&] { return task.IsValid() && task.IsDone(); }, 600));
        ASSERT_EQ(got, (std::vector<int>{1, 2, 3}));
        sameFrame = frames == std::vector<std::int64_t>{frame, frame, frame};
    }
    EXPECT_TRUE(sameFrame);
}

TEST_F(FrameLoop, ResultAwaitedOutsideTheUpdateStepIsNotWaitedFor) {
    // A component that starts a worker trip in its frame hook: the update step that follows
    // does not wait for it (the frame's own hooks are not part of the step's chain).
    struct Starter : Behaviour {
        Worker* worker = nullptr;
        Task<> task;
        int got = 0;
        std::int64_t frame = 0;
        void OnFirstFrame() override {
            task = [](Starter* self) -> Task<> {
                auto answer = self->worker->Answer(7, std::chrono::milliseconds(2));
                self->got = co_await answer;
                self->frame = Engine::FrameCount();
            }(this);
        }
    };
    Worker worker;
    auto* starter = GameObject::Create("starter")->AddComponent<Starter>([&](Starter& s) { s.worker = &worker; });
    Engine::Step();
    EXPECT_EQ(starter->got, 0);
    ASSERT_TRUE(TestSupport::RunFramesUntil([&] { return starter->got == 7; }));
    EXPECT_GT(starter->frame, 1);
}

TEST_F(FrameLoop, AResultThatNeverComesHoldsTheStepOnlyWithinItsBound) {
    Completion<int> never;
    bool resumed = false;
    auto body = [&]() -> Task<> {
        co_await never;
        resumed = true;
    };
    Task<> task;
    Engine::Post([&] { task = body(); });
    Engine::Step();  // returns: the wait is bounded
    Engine::Step();
    EXPECT_FALSE(resumed);
    never.SetResult(1);
    EXPECT_TRUE(resumed);
}

TEST_F(FrameLoop, FrameWaitsStartedInALaterRoundStillWaitForTheNextFrame) {
    int tests = 0;
    std::vector<std::int64_t> resumedAt;
    auto body = [&]() -> Task<> {
        co_await Platform::Tasks::NextFrame();
        resumedAt.push_back(Engine::FrameCount());
        auto until = Platform::Tasks::WaitUntil([&] { return ++tests >= 3; });
        co_await until;
        resumedAt.push_back(Engine::FrameCount());
    };
    Task<> task;
    // started in the second round of frame 1 (posted by posted work)
    Engine::Post([&] { Engine::Post([&] { task = body(); }); });
    Engine::Step();
    EXPECT_TRUE(resumedAt.empty());
    Engine::Step();  // the one-frame yield resumes here; the condition is tested at once
    EXPECT_EQ(resumedAt, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(tests, 1);
    Engine::Step();
    EXPECT_EQ(tests, 2);  // once per frame
    Engine::Step();
    EXPECT_EQ(tests, 3);
    EXPECT_EQ(resumedAt, (std::vector<std::int64_t>{2, 4}));
    EXPECT_TRUE(task.IsDone());
}

// ---- the component pass: what runs when the scene changes during it ----

namespace {

std::vector<std::string> g_Ran;

// Records its first-frame and frame hooks and its destruction under its name; runs `act`
// once, in the hook named by `when`, at the second step.
struct Scripted : Behaviour {
    std::string name;
    std::string when;
    std::function<void()> act;
    void Hook(const char* hook) {
        g_Ran.push_back(name + "." + hook);
        if (act && when == hook && Engine::FrameCount() == 2) {
            auto once = std::move(act);
            act = nullptr;
            once();
        }
    }
    void OnFirstFrame() override { Hook("first"); }
    void OnFrame() override { Hook("frame"); }
    void OnDestroyed() override { g_Ran.push_back(name + ".destroyed"); }
};

Scripted* Add(GameObject* o, const std::string& name) {
    return o->AddComponent<Scripted>([&](Scripted& s) { s.name = name; });
}

}  // namespace

TEST_F(FrameLoop, ComponentPassRunsTheComponentsOfTheStepStartWhateverChangesDuringIt) {
    struct Case {
        const char* what;
        const char* actor;  // the component that acts at the second step
        const char* when;   // in which hook
        std::function<void(std::map<std::string, GameObject*>&)> act;
        std::vector<std::string> second, third;  // what the second and third steps run
    };
    using Objects = std::map<std::string, GameObject*>;
    const std::vector<Case> cases = {
        {"nothing changes", "a1", "frame", [](Objects&) {},
         {"a1.frame", "a2.frame", "b.frame", "c.frame"},
         {"a1.frame", "a2.frame", "b.frame", "c.frame"}},
        {"an object is made", "a1", "frame",
         [](Objects&) { Add(GameObject::Create("D"), "d"); },
         {"a1.frame", "a2.frame", "b.frame", "c.frame"},
         {"d.first", "a1.frame", "a2.frame", "b.frame", "c.frame", "d.frame"}},
        {"a component joins its own object", "a1", "frame",
         [](Objects& o) { Add(o["A"], "a3"); },
         {"a1.frame", "a2.frame", "b.frame", "c.frame"},
         {"a3.first", "a1.frame", "a2.frame", "a3.frame", "b.frame", "c.frame"}},
        {"a later object is destroyed at once", "a2", "frame",
         [](Objects& o) { GameObject::DestroyImmediate(o["B"]); },
         {"a1.frame", "a2.frame", "b.destroyed", "c.frame"},
         {"a1.frame", "a2.frame", "c.frame"}},
        {"its own object is destroyed at once", "b", "frame",
         [](Objects& o) { GameObject::DestroyImmediate(o["B"]); },
         {"a1.frame", "a2.frame", "b.frame", "b.destroyed", "c.frame"},
         {"a1.frame", "a2.frame", "c.frame"}},
        {"an earlier object is destroyed at once", "b", "frame",
         [](Objects& o) { GameObject::DestroyImmediate(o["A"]); },
         {"a1.frame", "a2.frame", "b.frame", "a1.destroyed", "a2.destroyed", "c.frame"},
         {"b.frame", "c.frame"}},
        {"an object is destroyed at the step end", "a1", "frame",
         [](Objects& o) { GameObject::Destroy(o["B"]); },
         {"a1.frame", "a2.frame", "b.frame", "c.frame", "b.destroyed"},
         {"a1.frame", "a2.frame", "c.frame"}},
        {"changes in the first-frame hooks", "a1", "first",
         [](Objects& o) {
             Add(o["C"], "x");  // joins a later object: first starts at the next step
             GameObject::DestroyImmediate(o["B"]);
         },
         {"a1.first", "b.destroyed", "a1.frame", "a2.frame", "c.frame"},
         {"x.first", "a1.frame", "a2.frame", "c.frame", "x.frame"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        Objects objects{{"A", GameObject::Create("A")}, {"B", GameObject::Create("B")},
                        {"C", GameObject::Create("C")}};
        std::map<std::string, Scripted*> parts{{"a1", Add(objects["A"], "a1")},
                                               {"a2", Add(objects["A"], "a2")},
                                               {"b", Add(objects["B"], "b")},
                                               {"c", Add(objects["C"], "c")}};
        bool firstCase = std::string(c.when) == "first";
        // for the first-frame case, the actor starts at the second step
        if (firstCase) parts[c.actor]->SetEnabled(false);
        Engine::Step();
        if (firstCase) parts[c.actor]->SetEnabled(true);
        parts[c.actor]->when = c.when;
        parts[c.actor]->act = [&] { c.act(objects); };
        g_Ran.clear();
        Engine::Step();
        EXPECT_EQ(g_Ran, c.second);
        g_Ran.clear();
        Engine::Step();
        EXPECT_EQ(g_Ran, c.third);
    }
}
