// BattleSystem: the battle frame clock. It turns the engine's variable frame time into a
// count of fixed logic frames of 1/30 s, scaled by a speed factor that only a derived class
// can set, so a plain BattleSystem never advances. A running module updates it once per
// Update pass. All arithmetic is single precision, in the order written in Update.
#pragma once

#include <cstdint>

#include "tarnwick/core/BaseSystem.h"

namespace Tarnwick::Battle {

class BattleSystem : public Core::BaseSystem {
public:
    void Init() override {}
    // Adds (frame time x TimeScale) / FrameDeltaTime to the accumulator, then counts one
    // logic frame for each whole frame above 1, leaving the accumulator at or below 1 (a value
    // of exactly 1 waits for the next update). An accumulator that is not finite counts
    // nothing; Frame stops at its largest value rather than wrap.
    void Update() override;

    std::int32_t Frame() const { return m_Frame; }
    float TimeScale() const { return m_TimeScale; }
    // Frame x FrameDeltaTime, one single-precision product (1.0 at 30 frames).
    float PlayTime() const { return static_cast<float>(m_Frame) * FrameDeltaTime; }

protected:
    void SetFrame(std::int32_t frame) { m_Frame = frame; }
    void SetTimeScale(float timeScale) { m_TimeScale = timeScale; }
    // The logic frames not yet counted, in frames (not seconds).
    float ElapsedTime() const { return m_ElapsedTime; }
    void SetElapsedTime(float elapsed) { m_ElapsedTime = elapsed; }

private:
    static constexpr float FrameDeltaTime = 1.0f / 30.0f;

    std::int32_t m_Frame = 0;
    float m_TimeScale = 0;
    float m_ElapsedTime = 0;
};

}  // namespace Tarnwick::Battle
