// Figures for the frame loop, in deterministic frames:
//   1. heap allocations per steady frame (goal 0): 1,000 components (as 1,000 objects of one
//      component and as 100 objects of ten), ten coroutines yielding one frame at a time, a
//      wait-until that never holds and one small piece of work posted per frame;
//   2. the time of one frame step of that scene beside its anchor, the same 1,000 per-frame
//      calls made through a plain list of pointers; interleaved rounds, ratio min/median/max.
// Allocations are counted by replacing the global allocation functions of this program (the
// engine library's allocations go through them too).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/tasks/Task.h"
#include "tarnwick/platform/tasks/Waits.h"

namespace {
std::atomic<long> g_Allocations{0};
}  // namespace

// Every other form forwards to one of these: the array and no-throw forms of new to the plain
// or aligned one, the array and sized forms of delete to the plain or aligned one (the sized
// plain one is here too, as g++ asks for it beside the plain one). Kept out of line, so the
// compiler never sees malloc and free meet new and delete.
[[gnu::noinline]] void* operator new(std::size_t n) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }

using Platform::Engine::Behaviour;
using Platform::Engine::Engine;
using Platform::Engine::GameObject;
using Clock = std::chrono::steady_clock;

namespace {

long g_Ticks = 0;

struct Ticker : Behaviour {
    [[gnu::noinline]] void OnFrame() override {
        ++g_Ticks;
        asm volatile("" ::: "memory");  // each call stays a call of its own
    }
    void Tick() { OnFrame(); }
};

Platform::Tasks::Task<> YieldForever() {
    for (;;) co_await Platform::Tasks::NextFrame();
}

Platform::Tasks::Task<> WaitForever() {
    auto never = Platform::Tasks::WaitUntil([] { return g_Ticks < 0; });
    co_await never;
}

// The scene of a steady frame; the components are also kept in a plain list for the anchor.
struct Scene {
    std::vector<Ticker*> components;
    std::vector<Platform::Tasks::Task<>> waits;
    Scene(int objects, int perObject) {
        Engine::Reset();
        for (int o = 0; o < objects; ++o) {
            GameObject* go = GameObject::Create("object " + std::to_string(o));
            for (int c = 0; c < perObject; ++c) components.push_back(go->AddComponent<Ticker>());
        }
        for (int i = 0; i < 10; ++i) waits.push_back(YieldForever());
        waits.push_back(WaitForever());
    }
    ~Scene() {
        Engine::Reset();
        waits.clear();
    }
    static void Frame() {
        Engine::Post([] { ++g_Ticks; });
        Engine::Step();
    }
};

long AllocationsPerFrame(int objects, int perObject, int frames) {
    Scene scene(objects, perObject);
    for (int i = 0; i < 5; ++i) Scene::Frame();  // first frames start the components
    long before = g_Allocations.load();
    for (int i = 0; i < frames; ++i) Scene::Frame();
    return (g_Allocations.load() - before) / frames;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    constexpr int kFrames = 1000;
    std::printf("heap allocations per steady frame (goal 0), %d frames:\n", kFrames);
    std::printf("  1,000 objects x 1 component:  %ld\n", AllocationsPerFrame(1000, 1, kFrames));
    std::printf("  100 objects x 10 components:  %ld\n", AllocationsPerFrame(100, 10, kFrames));

    // 2. time per frame step beside the plain calls, interleaved
    Scene scene(100, 10);
    for (int i = 0; i < 5; ++i) Scene::Frame();
    constexpr int kRounds = 15, kPerRound = 2000;
    std::vector<double> stepNs, plainNs, ratios;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < kPerRound; ++i) Scene::Frame();
        auto t1 = Clock::now();
        for (int i = 0; i < kPerRound; ++i)
            for (Ticker* c : scene.components) {
                asm volatile("" : "+r"(c));  // a call through the table, as the engine makes
                c->Tick();
            }
        auto t2 = Clock::now();
        double step = std::chrono::duration<double, std::nano>(t1 - t0).count() / kPerRound;
        double plain = std::chrono::duration<double, std::nano>(t2 - t1).count() / kPerRound;
        stepNs.push_back(step);
        plainNs.push_back(plain);
        ratios.push_back(step / plain);
    }
    std::printf("frame step with 1,000 components: median %.1f us; anchor (1,000 plain virtual calls): "
                "median %.1f us\n",
                Median(stepNs) / 1e3, Median(plainNs) / 1e3);
    std::printf("  ratio step / anchor over %d interleaved rounds: min %.2f, median %.2f, max %.2f\n", kRounds,
                *std::min_element(ratios.begin(), ratios.end()), Median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("(per-frame calls made in all: %ld)\n", g_Ticks);
    return 0;
}
