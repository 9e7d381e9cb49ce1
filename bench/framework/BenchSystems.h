// Systems for the module benchmark, built into a library of their own as game code is: the
// module and the plain loop then both call into a loaded library, as they do in a game.
#pragma once

#include <vector>

#include "tarnwick/core/BaseModule.h"

namespace BenchSystems {

constexpr int kSystems = 64;

// Adds kSystems systems of distinct classes, each counting its Update calls.
void AddTickers(Tarnwick::Core::BaseModule& module);
// The update systems of `module` that AddTickers added, in order.
std::vector<Tarnwick::Core::IUpdateSystem*> UpdateSystemsOf(Tarnwick::Core::BaseModule& module);
// One virtual Update call per system, in order.
void PlainLoop(const std::vector<Tarnwick::Core::IUpdateSystem*>& systems);

}  // namespace BenchSystems
