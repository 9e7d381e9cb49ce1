// The fixture of every test that drives the engine: each test starts and ends with a reset
// engine, so no scene object, scene, posted work or pending wait comes in from another test
// or is left for the next one (a reset also ends suspended waits with Cancelled, so their
// bodies unwind inside the test that started them).
// A fixture that derives from it calls EngineFixture::SetUp() before its own set-up and
// EngineFixture::TearDown() where its own clean-up wants the engine gone.
#pragma once

#include <gtest/gtest.h>

#include "tarnwick/platform/engine/Engine.h"

namespace TestSupport {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { Platform::Engine::Engine::Reset(); }
    void TearDown() override { Platform::Engine::Engine::Reset(); }
};

}  // namespace TestSupport
