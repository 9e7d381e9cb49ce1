// A fresh code-patch layer for each test: no patch, no host functions, default settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/codepatch/PatchRegistry.h"

class PatchFixture : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        Platform::CodePatch::PatchRegistry::Clear();
        Platform::CodePatch::PatchHost::Clear();
        Platform::CodePatch::PatchLoader::ResetSettings();
    }

    // The message of the PatchLoadError that loading `source` raises ("" when it loads).
    static std::string LoadError(const std::string& source, bool strict = true) {
        try {
            Platform::CodePatch::PatchLoader::Load(source, strict);
        } catch (const Platform::CodePatch::PatchLoadError& e) {
            return e.what();
        }
        return "";
    }
};
