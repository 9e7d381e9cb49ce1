// One loaded patch's replacements.
#include "tarnwick/platform/codepatch/internal/PatchTable.h"

#include "tarnwick/platform/codepatch/internal/LuaVm.h"

namespace Platform::CodePatch::internal {

// Widens the packed bits of std::vector<bool> to one byte each, because Flags() hands out a plain
// pointer into this storage.
PatchTable::PatchTable(std::shared_ptr<LuaVm> vm, int ref, std::vector<bool> present)
    : m_Vm(std::move(vm)), m_Ref(ref), m_Present(present.begin(), present.end()) {}

PatchTable::~PatchTable() {
    m_Vm->Unref(m_Ref);
}

std::vector<int> PatchTable::Numbers() const {
    std::vector<int> numbers;
    // The index is the operation number, so the result ascends: {false, true, true} gives {1, 2}.
    for (std::size_t i = 0; i < m_Present.size(); ++i)
        if (m_Present[i]) numbers.push_back(static_cast<int>(i));
    return numbers;
}

Values PatchTable::Invoke(int number, const Values& args) const {
    return m_Vm->Call(m_Ref, number, args, CallBudget());
}

}  // namespace Platform::CodePatch::internal
