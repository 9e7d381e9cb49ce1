// The battle clock's update.
#include "tarnwick/battle/BattleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarnwick/platform/engine/Time.h"

namespace Tarnwick::Battle {

namespace {

// Above this, subtracting 1 from a float can leave it unchanged.
constexpr float kExactLimit = 16777216.0f;  // 2^24

}  // namespace

void BattleSystem::Update() {
    const float d = Platform::Engine::Time::DeltaTime();
    float a = m_ElapsedTime + ((d * m_TimeScale) / FrameDeltaTime);
    m_ElapsedTime = a;
    if (!(a > 1.0f) || std::isinf(a)) return;
    // Subtracting all whole frames at once gives what subtracting 1 at a time gives: below
    // 2^24 every a - 1 is exact. Above it the one-by-one count would never end; the frames
    // are still counted and the remainder is the 1 that exact arithmetic leaves.
    double frames;
    if (a <= kExactLimit) {
        const float whole = std::ceil(a) - 1.0f;
        frames = whole;
        a -= whole;
    } else {
        frames = std::ceil(static_cast<double>(a)) - 1.0;
        a = 1.0f;
    }
    constexpr double kMaxFrame = std::numeric_limits<std::int32_t>::max();
    const double total = std::min(static_cast<double>(m_Frame) + frames, kMaxFrame);
    m_ElapsedTime = a;
    m_Frame = static_cast<std::int32_t>(total);
}

}  // namespace Tarnwick::Battle
