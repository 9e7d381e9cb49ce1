// A function of a loaded patch as C++ code holds it: the replacement entry registered under a
// number, and an optional bound object that every call hands to it first. The bridge adapters
// (HotfixBridge) hand such functions out as callbacks.
//
// Call converts the arguments and the result as PatchValues says; errors as PatchHook says
// (a Lua error is a PatchCallError, a host function's exception leaves unchanged). The entry
// keeps its patch alive, so the function stays callable after a later patch replaced the
// registry's table. Main thread only.
#pragma once

#include <utility>

#include "tarnwick/platform/codepatch/PatchEntry.h"
#include "tarnwick/launcher/services/PatchValues.h"

namespace GameCode {

class PatchFunction {
public:
    using PatchEntry = Platform::CodePatch::PatchEntry;
    using Value = Platform::CodePatch::Value;
    using Values = Platform::CodePatch::Values;

    // `bound` nil: nothing is handed first.
    explicit PatchFunction(PatchEntry entry, Value bound = Value())
        : m_Entry(std::move(entry)), m_Bound(std::move(bound)) {}

    int Number() const { return m_Entry.Number(); }
    const Value& Bound() const { return m_Bound; }

    template <class R, class... A>
    R Call(const A&... args) const {
        Values in;
        in.reserve(sizeof...(A) + 1);
        if (!m_Bound.IsNil()) in.push_back(m_Bound);
        (in.push_back(PatchValues::ToValue(args)), ...);
        return PatchValues::FromValues<R>(m_Entry.Invoke(in), m_Entry.Number());
    }

private:
    PatchEntry m_Entry;
    Value m_Bound;
};

}  // namespace GameCode
