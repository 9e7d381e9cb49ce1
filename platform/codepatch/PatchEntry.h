// A registered replacement: a callable that runs the patch function registered under one
// operation number with the given arguments and gives back its results.
#pragma once

#include <memory>
#include <utility>

#include "tarnwick/platform/codepatch/Value.h"

namespace Platform::CodePatch {

namespace internal {
class PatchTable;
}

class PatchEntry {
public:
    int Number() const { return m_Number; }

    // Runs the replacement with `args` (for an operation of an object, the object's handle
    // first) and returns every value it returned, in order (none for `return` without values).
    // A Lua error raised by the replacement becomes PatchCallError with the Lua message; an
    // exception thrown by a host function that the replacement called and did not catch is
    // rethrown as it was thrown; a result that cannot cross to C++ (a table, a function) is a
    // PatchCallError. The entry keeps its patch alive: it stays callable after a later patch
    // replaced the registry's table or after PatchRegistry::Clear.
    Values Invoke(const Values& args) const;

    template <class... A>
    Values Call(A&&... args) const {
        return Invoke(Values{Value(std::forward<A>(args))...});
    }
    // The first result, or nil when the replacement returned nothing.
    template <class... A>
    Value CallOne(A&&... args) const {
        Values results = Call(std::forward<A>(args)...);
        return results.empty() ? Value() : std::move(results.front());
    }

private:
    friend class PatchRegistry;
    PatchEntry(std::shared_ptr<const internal::PatchTable> table, int number)
        : m_Table(std::move(table)), m_Number(number) {}

    std::shared_ptr<const internal::PatchTable> m_Table;
    int m_Number;
};

}  // namespace Platform::CodePatch
