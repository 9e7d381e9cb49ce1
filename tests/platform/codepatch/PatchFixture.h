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

    // Loads a patch whose replacement 1 runs `body`; `prelude` comes before the patch's
    // returned table (local helpers of the body).
    static void LoadReplacement(const std::string& body, const std::string& prelude = "") {
        Platform::CodePatch::PatchLoader::Load(
            prelude + "return { [1] = function() " + body + " end }", true);
    }

    // The first result of `expression`, evaluated by replacement 1 of a patch loaded for it.
    static Platform::CodePatch::Value Eval(const std::string& expression,
                                           const std::string& prelude = "") {
        LoadReplacement("return " + expression, prelude);
        return Platform::CodePatch::PatchRegistry::GetPatch(1).CallOne();
    }

    // The message of the PatchCallError that calling replacement `number` raises ("" when it
    // returns).
    static std::string CallError(int number = 1) {
        try {
            Platform::CodePatch::PatchRegistry::GetPatch(number).Call();
        } catch (const Platform::CodePatch::PatchCallError& e) {
            return e.what();
        }
        return "";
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
