// The table of replacements by operation number that every hooked launcher operation asks
// before running its own body:
//
//     if (PatchRegistry::IsPatched(107)) {
//         ObjectHandle self{this, "GameCode.PatcherLoadHotFixDllState"};
//         PatchRegistry::GetPatch(107).Call(self);
//         return;
//     }
//
// Until a patch is loaded the table is empty (length 0). Each successful PatchLoader::Load of
// a non-empty patch installs a new table that replaces the previous one as a whole (nothing
// of the earlier patch stays registered); a failed load or an empty patch leaves the table as
// it was. Main thread only, no locks. IsPatched is inline and costs one bounds test and one
// read of a byte table (none while no patch is loaded: the length is then 0); it allocates
// nothing.
#pragma once

#include <memory>
#include <vector>

#include "tarnwick/platform/codepatch/PatchEntry.h"

namespace Platform::CodePatch {

namespace internal {
class PatchTable;
void InstallTable(std::shared_ptr<const PatchTable> table);
}  // namespace internal

class PatchRegistry {
public:
    // True when `number` is smaller than the table's length and a replacement is registered
    // under it; false for negative numbers.
    static bool IsPatched(int number) {
        // A negative number turns into one beyond every table, so one test covers both ends.
        return static_cast<unsigned>(number) < s_Length && s_Present[number] != 0;
    }
    // The replacement registered under `number`; PatchError when there is none.
    static PatchEntry GetPatch(int number);
    // One more than the largest replaced number; 0 while no patch is loaded.
    static int Length();
    // The replaced numbers in ascending order.
    static std::vector<int> PatchedNumbers();
    // Drops the table and the virtual machine (tests). Entries handed out earlier stay
    // callable. Host functions (PatchHost) and loader settings (PatchLoader) are not touched.
    static void Clear();

private:
    friend void internal::InstallTable(std::shared_ptr<const internal::PatchTable> table);

    // The current table's flags by number (1: replaced) and their count; kept by the table.
    static const unsigned char* s_Present;
    static unsigned s_Length;
};

}  // namespace Platform::CodePatch
