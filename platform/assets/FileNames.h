// The names a manifest may use. A file name becomes a path below the cache folder, so only
// plain names pass: letters, digits, '.', '_' and '-', not starting with '.', at most 200
// characters. That refuses absolute names, "..", separators and anything else that could
// reach outside the folder. Versions, which also become parts of file names, follow the
// same rule (at most 64 characters).
#pragma once

#include <string_view>

namespace Platform::Assets {

bool IsPlainFileName(std::string_view name);
bool IsPlainVersion(std::string_view version);
// A package name: the same rule as a version.
bool IsPlainPackageName(std::string_view name);

}  // namespace Platform::Assets
