// A fresh code-patch layer for each test: no patch, no host functions, default settings.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/codepatch/PatchRegistry.h"

namespace Platform::CodePatch {

// Values in failure messages, as Lua would write them (strings quoted).
inline void PrintTo(const Value& value, std::ostream* os) {
    switch (value.GetKind()) {
        case Value::Kind::Nil:
            *os << "nil";
            break;
        case Value::Kind::Boolean:
            *os << (value.AsBool() ? "true" : "false");
            break;
        case Value::Kind::Integer:
            *os << value.AsInteger();
            break;
        case Value::Kind::Number:
            *os << value.AsNumber();
            break;
        case Value::Kind::String:
            *os << '"' << value.AsString() << '"';
            break;
        case Value::Kind::Object:
            *os << value.AsObject().TypeName << "@" << value.AsObject().Pointer;
            break;
    }
}

}  // namespace Platform::CodePatch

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
