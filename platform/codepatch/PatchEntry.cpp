// Calling a registered replacement.
#include "codepatch/PatchEntry.h"

#include "codepatch/internal/PatchTable.h"

namespace Platform::CodePatch {

Values PatchEntry::Invoke(const Values& args) const {
    return m_Table->Invoke(m_Number, args);
}

}  // namespace Platform::CodePatch
