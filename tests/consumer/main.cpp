// Uses each framework library once: a core utility and error kind, a single-instance scene
// component, the battle clock over the engine's frame time. Prints one line and exits 0 when
// every result is the expected one.
#include <cstdio>
#include <string>

#include "core/Errors.h"
#include "tarnwick/battle/BattleSystem.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Utils.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/scene/Singleton.h"

namespace {

class Scoreboard : public Tarnwick::Engine::Singleton<Scoreboard> {};

int Fail(const char* what) {
    std::fprintf(stderr, "consumer: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    if (Tarnwick::Core::Utils::GetMD5("abc") != "900150983cd24fb0d6963f7d28e17f72")
        return Fail("wrong MD5 of \"abc\"");
    try {
        Tarnwick::Core::Utils::GetMD5(std::nullopt);
        return Fail("a missing text was accepted");
    } catch (const Tarnwick::Core::ArgumentNullError&) {
    }

    Scoreboard* board = Scoreboard::I();
    if (board == nullptr || !Scoreboard::IsExist() || Scoreboard::I() != board)
        return Fail("no single Scoreboard instance");

    Tarnwick::Battle::BattleSystem clock;
    clock.Update();
    if (clock.Frame() != 0) return Fail("the battle clock moved with a zero time scale");

    Platform::Engine::Engine::Reset();
    std::printf("consumer: core, engine and battle work (%s beside tarnwick/core/Errors.h)\n",
                Consumer::OwnHeader());
    return 0;
}
