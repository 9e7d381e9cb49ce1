// Frame timing for game code: the last frame's duration and an unscaled clock.
#pragma once

#include <cstdint>

#include "tarnwick/platform/engine/Engine.h"

namespace Platform::Engine {

class Time {
public:
    static float DeltaTime() { return Engine::DeltaTime(); }
    static double UnscaledTime() { return Engine::UnscaledTime(); }
    static std::int64_t FrameCount() { return Engine::FrameCount(); }
};

}  // namespace Platform::Engine
