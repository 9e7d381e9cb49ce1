// Framework speed, each case beside its baseline:
//   Pool Create + Recycle          vs new + delete of the same holder and item (goal >= 3x)
//   Module Update per system       vs a loop of virtual calls over a vector (goal within 1.3x,
//                                    and 0 allocations per pass: see the allocs_per_pass counter)
//   World AddEntity + RemoveEntity
//   Property SetValue with 0, 1, 4 callbacks
//   Utils ToInt, ToDouble          vs std::from_chars (goal within 1.5x)
//   Utils GetMD5                   vs the MD5 of OpenSSL called directly, same hex text
// and the paired ratios (BM_Ratio_*: case and anchor in alternating batches, min/median/max
// printed at the end): ToInt and ToDouble against std::from_chars on the invariant culture
// (goal <= 1.2x), GetMD5 throughput on 1 MiB against OpenSSL's MD5() (goal >= 0.9x).
#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchSystems.h"
#include "tarnwick/core/BaseEntity.h"
#include "tarnwick/core/BaseModule.h"
#include "tarnwick/core/BaseSystem.h"
#include "tarnwick/core/BaseWorld.h"
#include "tarnwick/core/Pool.h"
#include "tarnwick/core/PoolItemHolder.h"
#include "tarnwick/core/Property.h"
#include "tarnwick/core/Utils.h"
#include "PairedRatio.h"

#ifdef TARNWICK_BENCH_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#endif

// Every allocation of the program is counted, so a case can report its allocations.
namespace {
std::atomic<std::uint64_t> g_Allocations{0};
}

__attribute__((noinline)) void* operator new(std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined: the compiler would otherwise pair malloc and free across the replaced operators.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace Tarnwick::Core;

namespace {

struct Bullet {
    float position[3] = {};
    float velocity[3] = {};
    int damage = 1;
    char payload[36] = {};
};
using BulletHolder = PoolItemHolder<std::shared_ptr<Bullet>>;

void BM_PoolCreateRecycle(benchmark::State& state) {
    Pool pool([] { return std::make_shared<BulletHolder>(); }, 32, true);
    pool.Create()->Recycle();  // warm: one free holder
    for (auto _ : state) {
        std::shared_ptr<IPoolItemHolder> h = pool.Create();
        benchmark::DoNotOptimize(h.get());
        h->Recycle();
    }
}
BENCHMARK(BM_PoolCreateRecycle);

void BM_NewDeleteHolder(benchmark::State& state) {
    for (auto _ : state) {
        auto* h = new BulletHolder();
        h->OnCreate(nullptr, false);  // makes its item, as a first hand-out does
        benchmark::DoNotOptimize(h);
        delete h;
    }
}
BENCHMARK(BM_NewDeleteHolder);

using BenchSystems::kSystems;

void BM_ModuleUpdatePerSystem(benchmark::State& state) {
    BaseModule module;
    BenchSystems::AddTickers(module);
    module.Start();
    module.Update();
    const std::uint64_t before = g_Allocations.load();
    for (auto _ : state) module.Update();
    const std::uint64_t allocations = g_Allocations.load() - before;
    state.SetItemsProcessed(state.iterations() * kSystems);
    state.counters["allocs_per_pass"] = benchmark::Counter(static_cast<double>(allocations) /
                                                           static_cast<double>(state.iterations()));
    state.counters["ns_per_system"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSystems),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModuleUpdatePerSystem);

// The same systems as the module case, called through the same interface by a loop that lives
// in a library, as the module's does.
void BM_VirtualLoopPerSystem(benchmark::State& state) {
    BaseModule module;
    BenchSystems::AddTickers(module);
    std::vector<IUpdateSystem*> systems = BenchSystems::UpdateSystemsOf(module);
    for (auto _ : state) BenchSystems::PlainLoop(systems);
    state.SetItemsProcessed(state.iterations() * kSystems);
    state.counters["ns_per_system"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSystems),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VirtualLoopPerSystem);

void BM_WorldAddRemoveEntity(benchmark::State& state) {
    BaseWorld world;
    for (int i = 0; i < 100; ++i)
        world.AddEntity(std::make_shared<BaseEntity>());  // a populated world
    auto entity = std::make_shared<BaseEntity>();
    for (auto _ : state) {
        world.AddEntity(entity);
        world.RemoveEntity(entity->Id());
    }
}
BENCHMARK(BM_WorldAddRemoveEntity);

void BM_PropertySetValue(benchmark::State& state) {
    Property<std::int32_t> p("hp");
    int sink = 0;
    for (int i = 0; i < state.range(0); ++i) {
        p.RegisterCallback(
            PropertyChangeCallback::From([&sink](IProperty&, const std::any&, const std::any& v) {
                sink += std::any_cast<int>(v);
            }));
    }
    int value = 0;
    for (auto _ : state) p.SetValue(std::any(++value));
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_PropertySetValue)->Arg(0)->Arg(1)->Arg(4);

// Eight texts each: the cases pick them with a mask, not a division.
const std::vector<std::string>& IntTexts() {
    static const std::vector<std::string> texts{"0",          "42",     "-17", "123456",
                                                "2147483647", "-99999", "7",   "31415"};
    return texts;
}
const std::vector<std::string>& DoubleTexts() {
    static const std::vector<std::string> texts{"0.5",  "42",     "-17.25",  "123456.789",
                                                "1e10", "-0.001", "3.14159", "2.5e-3"};
    return texts;
}

void BM_UtilsToInt(benchmark::State& state) {
    const auto& texts = IntTexts();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Utils::ToInt(texts[i++ & 7]));
}
BENCHMARK(BM_UtilsToInt);

void BM_FromCharsInt(benchmark::State& state) {
    const auto& texts = IntTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& t = texts[i++ & 7];
        std::int32_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_FromCharsInt);

void BM_UtilsToDouble(benchmark::State& state) {
    const auto& texts = DoubleTexts();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Utils::ToDouble(texts[i++ & 7]));
}
BENCHMARK(BM_UtilsToDouble);

void BM_FromCharsDouble(benchmark::State& state) {
    const auto& texts = DoubleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& t = texts[i++ & 7];
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_FromCharsDouble);

const std::string& Md5Input(std::size_t size) {
    static std::string text;
    text.assign(size, 'x');
    return text;
}

void BM_UtilsGetMD5(benchmark::State& state) {
    const std::string input = Md5Input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Utils::GetMD5(input));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UtilsGetMD5)->Arg(64)->Arg(4096);

#ifdef TARNWICK_BENCH_OPENSSL
void BM_OpenSslMD5(benchmark::State& state) {
    const std::string input = Md5Input(static_cast<std::size_t>(state.range(0)));
    static constexpr char kHex[] = "0123456789abcdef";
    for (auto _ : state) {
        unsigned char digest[MD5_DIGEST_LENGTH];
        MD5(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
        std::string out;
        out.reserve(32);
        for (unsigned char b : digest) {
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenSslMD5)->Arg(64)->Arg(4096);
#endif

// ---- paired ratios ----

void BM_Ratio_ToInt_vs_FromChars(benchmark::State& state) {
    const auto& texts = IntTexts();
    std::size_t i = 0, k = 0;
    BenchRatio::Measure(
        state, "Utils::ToInt / std::from_chars (invariant)", 1.2, true,
        [&] { benchmark::DoNotOptimize(Utils::ToInt(texts[i++ & 7])); },
        [&] {
            const std::string& t = texts[k++ & 7];
            std::int32_t v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            benchmark::DoNotOptimize(v);
        });
}
BENCHMARK(BM_Ratio_ToInt_vs_FromChars)->Iterations(1);

void BM_Ratio_ToDouble_vs_FromChars(benchmark::State& state) {
    const auto& texts = DoubleTexts();
    std::size_t i = 0, k = 0;
    BenchRatio::Measure(
        state, "Utils::ToDouble / std::from_chars (invariant)", 1.2, true,
        [&] { benchmark::DoNotOptimize(Utils::ToDouble(texts[i++ & 7])); },
        [&] {
            const std::string& t = texts[k++ & 7];
            double v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            benchmark::DoNotOptimize(v);
        });
}
BENCHMARK(BM_Ratio_ToDouble_vs_FromChars)->Iterations(1);

#ifdef TARNWICK_BENCH_OPENSSL
// Throughput ratio: OpenSSL's time over ours for the same 1 MiB and the same hex text.
void BM_Ratio_GetMD5Throughput_vs_OpenSslMD5_1MiB(benchmark::State& state) {
    const std::string input = Md5Input(1 << 20);
    static constexpr char kHex[] = "0123456789abcdef";
    BenchRatio::Measure(
        state, "GetMD5 1 MiB throughput / OpenSSL MD5() throughput", 0.9, false,
        [&] {
            unsigned char digest[MD5_DIGEST_LENGTH];
            MD5(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
            std::string out;
            out.reserve(32);
            for (unsigned char b : digest) {
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
            benchmark::DoNotOptimize(out);
        },
        [&] { benchmark::DoNotOptimize(Utils::GetMD5(input)); }, 31, 8e-3);
}
BENCHMARK(BM_Ratio_GetMD5Throughput_vs_OpenSslMD5_1MiB)->Iterations(1);
#endif

}  // namespace

BENCH_RATIO_MAIN();
