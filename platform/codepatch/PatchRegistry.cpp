// The registry's current table of replacements.
#include "tarnwick/platform/codepatch/PatchRegistry.h"

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/internal/LuaVm.h"
#include "tarnwick/platform/codepatch/internal/PatchTable.h"

namespace Platform::CodePatch {

namespace {

std::shared_ptr<const internal::PatchTable>& Current() {
    static std::shared_ptr<const internal::PatchTable> table;
    return table;
}

}  // namespace

const unsigned char* PatchRegistry::s_Present = nullptr;
unsigned PatchRegistry::s_Length = 0;

namespace internal {

// The owner is replaced before the raw flag pointer is taken from it, so s_Present refers to a
// table that the registry keeps alive. Without a table the length is 0, and the bounds test in
// IsPatched stops before the null pointer is read.
void InstallTable(std::shared_ptr<const PatchTable> table) {
    Current() = std::move(table);
    const auto& current = Current();
    PatchRegistry::s_Present = current ? current->Flags() : nullptr;
    PatchRegistry::s_Length = current ? static_cast<unsigned>(current->Length()) : 0;
}

}  // namespace internal

PatchEntry PatchRegistry::GetPatch(int number) {
    const auto& table = Current();
    if (!table || !table->Has(number))
        throw PatchError("operation " + std::to_string(number) + " is not patched");
    // The entry copies the shared pointer, so a later InstallTable does not take the table away
    // from it.
    return PatchEntry(table, number);
}

int PatchRegistry::Length() {
    const auto& table = Current();
    return table ? table->Length() : 0;
}

std::vector<int> PatchRegistry::PatchedNumbers() {
    const auto& table = Current();
    return table ? table->Numbers() : std::vector<int>();
}

void PatchRegistry::Clear() {
    // Dropping the table also zeroes the inline flags. The next load finds the machine slot empty
    // and creates a new machine.
    internal::InstallTable(nullptr);
    internal::ResetSharedVm();
}

}  // namespace Platform::CodePatch
