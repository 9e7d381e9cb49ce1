// The operations of a package: initialisation, the version request and the manifest
// update. See AsyncOperation.h for how they finish and are awaited.
#pragma once

#include <string>

#include "tarnwick/platform/assets/AsyncOperation.h"

namespace Platform::Assets {

class InitializationOperation : public AsyncOperation {};

class RequestPackageVersionOperation : public AsyncOperation {
public:
    // The version the host (or, offline, the application) names; set when Succeed.
    const std::string& PackageVersion() const { return m_Version; }
    void SetPackageVersion(std::string version) { m_Version = std::move(version); }

private:
    std::string m_Version;
};

class UpdatePackageManifestOperation : public AsyncOperation {};

}  // namespace Platform::Assets
