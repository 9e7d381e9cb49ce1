// Benchmarks of the framework spine. Every case has a twin that does the same work as a plain
// loop of std::function calls, so the figures of one run can be read side by side. Heap
// allocations are counted by the global operator new below and reported per iteration.
// The BM_Ratio cases time a case and its anchor (Boost.MSM, libsigc++ 3, a plain vector of
// std::function, a static pointer) in alternating batches and print case/anchor ratios.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "tarnwick/core/BaseFsm.h"
#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/core/EntityEvent.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/scene/Singleton.h"
#include "PairedRatio.h"

#ifdef TARNWICK_BENCH_MSM
#include "MsmAnchor.h"
#endif
#ifdef TARNWICK_BENCH_SIGCPP
#include <sigc++/sigc++.h>
#endif

namespace {
std::atomic<std::size_t> g_Allocations{0};
}  // namespace

// Every form of plain new ends here (the array forms and the libraries call this one). The
// replacements stay out of line, so the compiler never sees malloc and free meet new and
// delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace Tarnwick::Core;

namespace BenchSpine {

enum class Ev { Tick };

struct Counter {
    long hits = 0;
    void On(const std::shared_ptr<EventArgs>& args) { hits += static_cast<long>(args->size()); }
};

using Plain = std::function<void(const std::shared_ptr<EventArgs>&)>;

// Counts the allocations made while the benchmark loop runs, per iteration (one iteration is
// one raise, one raise plus pump, one state change or one access).
class AllocationScope {
public:
    explicit AllocationScope(benchmark::State& state, const char* name = "allocs/iter")
        : m_State(state), m_Name(name), m_Start(g_Allocations.load()) {}
    ~AllocationScope() {
        m_State.counters[m_Name] =
            benchmark::Counter(static_cast<double>(g_Allocations.load() - m_Start),
                               benchmark::Counter::kAvgIterations);
    }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

private:
    benchmark::State& m_State;
    const char* m_Name;
    std::size_t m_Start;
};

// The receivers of one event: `state.range(0)` counters, each reached by one hub handler and
// by one plain std::function, and the caller's argument array.
struct Receivers {
    explicit Receivers(benchmark::State& state)
        : m_State(state), counters(static_cast<std::size_t>(state.range(0))) {
        for (Counter& c : counters) {
            hub.AddHandler(Ev::Tick, EntityEventHandler::Bind<&Counter::On>(&c));
            plain.emplace_back([&c](const auto& a) { c.On(a); });
        }
    }
    // Figures per handler call.
    ~Receivers() {
        benchmark::DoNotOptimize(counters.front().hits);
        m_State.SetItemsProcessed(m_State.iterations() * m_State.range(0));
    }
    Receivers(const Receivers&) = delete;
    Receivers& operator=(const Receivers&) = delete;

    benchmark::State& m_State;
    std::vector<Counter> counters;
    EntityEvent hub;
    std::vector<Plain> plain;
    const std::shared_ptr<EventArgs> args = MakeEventArgs(1);
};

// ---- immediate delivery ----

void BM_TriggerEvent(benchmark::State& state) {
    Receivers r(state);
    AllocationScope allocations(state, "allocs/raise");
    for (auto _ : state) r.hub.TriggerEvent(Ev::Tick, r.args);
}
BENCHMARK(BM_TriggerEvent)->Arg(1)->Arg(8)->Arg(64);

void BM_StdFunctionVectorLoop(benchmark::State& state) {
    Receivers r(state);
    AllocationScope allocations(state);
    for (auto _ : state) {
        for (const Plain& h : r.plain) h(r.args);
    }
}
BENCHMARK(BM_StdFunctionVectorLoop)->Arg(1)->Arg(8)->Arg(64);

// ---- queued delivery and one pump ----

void BM_TriggerEventAsyncAndPump(benchmark::State& state) {
    Receivers r(state);
    r.hub.TriggerEventAsync(Ev::Tick, r.args);  // the queue reaches its working size once
    r.hub.UpdateAyncEvent();
    AllocationScope allocations(state);
    for (auto _ : state) {
        r.hub.TriggerEventAsync(Ev::Tick, r.args);
        r.hub.UpdateAyncEvent();
    }
}
BENCHMARK(BM_TriggerEventAsyncAndPump)->Arg(1)->Arg(8)->Arg(64);

void BM_StdFunctionVectorQueueAndPump(benchmark::State& state) {
    Receivers r(state);
    std::vector<std::pair<Plain, std::shared_ptr<EventArgs>>> queue;
    queue.reserve(r.plain.size());
    AllocationScope allocations(state);
    for (auto _ : state) {
        for (const Plain& h : r.plain) queue.emplace_back(h, r.args);
        for (auto& [h, a] : queue) h(a);
        queue.clear();
    }
}
BENCHMARK(BM_StdFunctionVectorQueueAndPump)->Arg(1)->Arg(8)->Arg(64);

// ---- state changes ----

template <int N>
struct BenchState : BaseFsmState {
    int entered = 0;
    void Enter() override { ++entered; }
};
using StateA = BenchState<0>;
using StateB = BenchState<1>;

// One iteration is one change: A -> B or B -> A.
void BM_SetState(benchmark::State& state, bool keep) {
    auto fsm = BaseFsm::Create(nullptr, "bench", keep);
    fsm->SetState<StateA>();
    bool atA = true;
    AllocationScope allocations(state);
    for (auto _ : state) {
        if (atA) {
            fsm->SetState<StateB>();
        } else {
            fsm->SetState<StateA>();
        }
        atA = !atA;
    }
}
BENCHMARK_CAPTURE(BM_SetState, Destroying, false);
BENCHMARK_CAPTURE(BM_SetState, Keeping, true);

// The hooks of one change called as std::function values; the destroying twin also makes the
// new state object, as the machine does.
void BM_StdFunctionStateHooks(benchmark::State& state, bool makeNew) {
    std::shared_ptr<BaseFsmState> current = std::make_shared<StateA>();
    std::shared_ptr<BaseFsmState> other = std::make_shared<StateB>();
    std::vector<std::function<void(BaseFsmState&)>> leaveHooks{
        [](BaseFsmState& s) { s.Leave(); }, [](BaseFsmState& s) { s.Destroy(); }};
    std::vector<std::function<void(BaseFsmState&)>> enterHooks{
        [](BaseFsmState& s) { s.Create(nullptr); }, [](BaseFsmState& s) { s.Init(); },
        [](BaseFsmState& s) { s.Enter(); }};
    bool atA = true;
    AllocationScope allocations(state);
    for (auto _ : state) {
        for (auto& h : leaveHooks) h(*current);
        if (makeNew) {
            other = atA ? std::shared_ptr<BaseFsmState>(std::make_shared<StateB>())
                        : std::shared_ptr<BaseFsmState>(std::make_shared<StateA>());
        }
        std::swap(current, other);
        for (auto& h : enterHooks) h(*current);
        atA = !atA;
    }
}
BENCHMARK_CAPTURE(BM_StdFunctionStateHooks, Destroying, true);
BENCHMARK_CAPTURE(BM_StdFunctionStateHooks, Keeping, false);

// ---- single-instance access ----

class Director : public Tarnwick::Engine::Singleton<Director> {};

void BM_SingletonI(benchmark::State& state) {
    Platform::Engine::Log::SetConsole(false);  // the reset logs the last run's instance going
    Platform::Engine::Engine::Reset();
    Director::I();
    AllocationScope allocations(state);
    for (auto _ : state) benchmark::DoNotOptimize(Director::I());
}
BENCHMARK(BM_SingletonI);

void BM_StaticPointerThroughStdFunction(benchmark::State& state) {
    static Director* instance = Director::I();
    std::function<Director*()> access = [] { return instance; };
    AllocationScope allocations(state);
    for (auto _ : state) benchmark::DoNotOptimize(access());
}
BENCHMARK(BM_StaticPointerThroughStdFunction);

// ---- paired ratios against the anchors ----

Director* g_StaticDirector = nullptr;

void BM_Ratio_SingletonI_vs_StaticPointerRead(benchmark::State& state) {
    Platform::Engine::Log::SetConsole(false);
    Platform::Engine::Engine::Reset();
    g_StaticDirector = Director::I();
    BenchRatio::Measure(
        state, "Singleton<T>::I / static pointer read", 2.0, true,
        [] { benchmark::DoNotOptimize(Director::I()); },
        [] {
            Director* p = g_StaticDirector;
            benchmark::DoNotOptimize(p);
        });
}
BENCHMARK(BM_Ratio_SingletonI_vs_StaticPointerRead)->Iterations(1);

// Plain loop over a vector of std::function, the same receivers.
void BM_Ratio_TriggerEvent_vs_StdFunctionVectorLoop(benchmark::State& state) {
    Receivers r(state);
    const double goal = state.range(0) == 1 ? 2.0 : (state.range(0) == 64 ? 1.2 : 1e9);
    BenchRatio::Measure(
        state, "TriggerEvent/" + std::to_string(state.range(0)) + " / vector<std::function> loop",
        goal, true, [&] { r.hub.TriggerEvent(Ev::Tick, r.args); },
        [&] {
            for (const Plain& h : r.plain) h(r.args);
        });
}
BENCHMARK(BM_Ratio_TriggerEvent_vs_StdFunctionVectorLoop)->Arg(1)->Arg(8)->Arg(64)->Iterations(1);

#ifdef TARNWICK_BENCH_SIGCPP
void BM_Ratio_TriggerEvent_vs_SigcEmit(benchmark::State& state) {
    Receivers r(state);
    sigc::signal<void(const std::shared_ptr<EventArgs>&)> signal;
    for (Counter& c : r.counters) signal.connect(sigc::mem_fun(c, &Counter::On));
    const double goal = state.range(0) == 64 ? 0.7 : 0.5;
    BenchRatio::Measure(
        state, "TriggerEvent/" + std::to_string(state.range(0)) + " / sigc++ 3 emit", goal, true,
        [&] { r.hub.TriggerEvent(Ev::Tick, r.args); }, [&] { signal.emit(r.args); });
}
BENCHMARK(BM_Ratio_TriggerEvent_vs_SigcEmit)->Arg(1)->Arg(8)->Arg(64)->Iterations(1);
#endif

void BM_Ratio_QueuedRaiseAndPump_vs_StdFunctionVectorQueue(benchmark::State& state) {
    Receivers r(state);
    std::vector<std::pair<Plain, std::shared_ptr<EventArgs>>> queue;
    queue.reserve(r.plain.size());
    r.hub.TriggerEventAsync(Ev::Tick, r.args);
    r.hub.UpdateAyncEvent();
    const double goal = state.range(0) == 1 ? 1.5 : 1e9;
    BenchRatio::Measure(
        state,
        "TriggerEventAsync+pump/" + std::to_string(state.range(0)) + " / vector queue+pump", goal,
        true,
        [&] {
            r.hub.TriggerEventAsync(Ev::Tick, r.args);
            r.hub.UpdateAyncEvent();
        },
        [&] {
            for (const Plain& h : r.plain) queue.emplace_back(h, r.args);
            for (auto& [h, a] : queue) h(a);
            queue.clear();
        });
}
BENCHMARK(BM_Ratio_QueuedRaiseAndPump_vs_StdFunctionVectorQueue)->Arg(1)->Iterations(1);

#ifdef TARNWICK_BENCH_MSM
void BM_Ratio_SetState_vs_MsmTransition(benchmark::State& state, bool keep) {
    auto fsm = BaseFsm::Create(nullptr, "bench", keep);
    fsm->SetState<StateA>();
    bool atA = true;
    BenchAnchor::MsmToggle msm;
    BenchRatio::Measure(
        state, keep ? "SetState kept / Boost.MSM transition" : "SetState destroying / Boost.MSM transition",
        keep ? 3.0 : 8.0, true,
        [&] {
            if (atA) {
                fsm->SetState<StateB>();
            } else {
                fsm->SetState<StateA>();
            }
            atA = !atA;
        },
        [&] { msm.Toggle(); });
    benchmark::DoNotOptimize(msm.Entries());
}
BENCHMARK_CAPTURE(BM_Ratio_SetState_vs_MsmTransition, Keeping, true)->Iterations(1);
BENCHMARK_CAPTURE(BM_Ratio_SetState_vs_MsmTransition, Destroying, false)->Iterations(1);
#endif

}  // namespace BenchSpine

BENCH_RATIO_MAIN();
