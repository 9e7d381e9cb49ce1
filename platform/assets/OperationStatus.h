// The status of an asset-package operation, and its name as written into log texts.
#pragma once

namespace Platform::Assets {

enum class OperationStatus {
    None = 0,        // not started
    Processing = 1,  // running
    Succeed = 2,     // finished with its result
    Failed = 3,      // finished without it; the operation's Error() says why
};

// "None", "Processing", "Succeed" or "Failed".
const char* StatusName(OperationStatus status);

}  // namespace Platform::Assets
