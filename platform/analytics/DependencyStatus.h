// What the analytics service's dependency check found: everything available, or why not.
#pragma once

#include <string>

namespace Platform::Analytics {

enum class DependencyStatus {
    Available,
    Disabled,
    Invalid,
    Missing,
    Permission,  // the data folder cannot be written
    UpdateRequired,
    Updating,
    Other,
};

// The status's name: "Available", "Disabled", "Invalid", "Missing", "Permission",
// "UpdateRequired", "Updating" or "Other".
std::string ToString(DependencyStatus status);

}  // namespace Platform::Analytics
