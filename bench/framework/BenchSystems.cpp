// Counting systems and the plain loop of the module benchmark.
#include "BenchSystems.h"

#include <benchmark/benchmark.h>

#include <utility>

#include "tarnwick/core/BaseSystem.h"

namespace BenchSystems {

namespace {

// Generates a run of distinct system classes from an integer sequence, adds them to a module, and
// hands them back as plain pointers for a bare loop to call. Adding and fetching expand the same
// sequence, so both follow one order.
struct Ticker : Tarnwick::Core::BaseSystem {
    void Update() override { benchmark::DoNotOptimize(++ticks); }
    int ticks = 0;
};
// Distinct classes: a module holds one system per class.
template <int N>
struct TickerOf : Ticker {};

// The comma fold runs left to right, so the systems are added as 0, 1, 2 and so on.
template <int... N>
void AddAll(Tarnwick::Core::BaseModule& module, std::integer_sequence<int, N...>) {
    (module.AddSystem<TickerOf<N>>(), ...);
}

template <int... N>
std::vector<Tarnwick::Core::IUpdateSystem*> All(Tarnwick::Core::BaseModule& module,
                                                std::integer_sequence<int, N...>) {
    // These are borrowed pointers: the module must outlive the list.
    return {module.GetSystem<TickerOf<N>>().get()...};
}

}  // namespace

void AddTickers(Tarnwick::Core::BaseModule& module) {
    AddAll(module, std::make_integer_sequence<int, kSystems>());
}

std::vector<Tarnwick::Core::IUpdateSystem*> UpdateSystemsOf(Tarnwick::Core::BaseModule& module) {
    return All(module, std::make_integer_sequence<int, kSystems>());
}

void PlainLoop(const std::vector<Tarnwick::Core::IUpdateSystem*>& systems) {
    for (Tarnwick::Core::IUpdateSystem* s : systems) s->Update();
}

}  // namespace BenchSystems
