// Calling a registered replacement.
#include "tarnwick/platform/codepatch/PatchEntry.h"

#include "tarnwick/platform/codepatch/internal/PatchTable.h"

namespace Platform::CodePatch {

Values PatchEntry::Invoke(const Values& args) const {
    return m_Table->Invoke(m_Number, args);
}

}  // namespace Platform::CodePatch
