// One loaded patch's replacements as the registry holds them: the machine, the Lua table of
// replacement functions by operation number, and which numbers it covers. Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/platform/codepatch/Value.h"

namespace Platform::CodePatch::internal {

class LuaVm;
struct Budget;

class PatchTable {
public:
    PatchTable(std::shared_ptr<LuaVm> vm, int ref, std::vector<bool> present);
    ~PatchTable();
    PatchTable(const PatchTable&) = delete;
    PatchTable& operator=(const PatchTable&) = delete;

    bool Has(int number) const {
        return number >= 0 && static_cast<std::size_t>(number) < m_Present.size() &&
               m_Present[static_cast<std::size_t>(number)] != 0;
    }
    int Length() const { return static_cast<int>(m_Present.size()); }
    // One byte per number, 1 where a replacement is registered (the registry's fast path).
    const unsigned char* Flags() const { return m_Present.data(); }
    std::vector<int> Numbers() const;
    Values Invoke(int number, const Values& args) const;

private:
    std::shared_ptr<LuaVm> m_Vm;
    int m_Ref;
    std::vector<unsigned char> m_Present;
};

// Makes `table` the registry's table (the loader's last step).
void InstallTable(std::shared_ptr<const PatchTable> table);

// The loader's budget for one replacement call.
Budget CallBudget();

}  // namespace Platform::CodePatch::internal
