// The registered metadata of precompiled libraries.
#include "tarnwick/platform/interp/MetadataRegistry.h"

#include <algorithm>

#include "tarnwick/platform/interp/AotLibraries.h"
#include "tarnwick/platform/interp/InterfaceVersion.h"
#include "tarnwick/platform/interp/MetadataImage.h"

namespace Platform::Interp {

namespace {

// The list is built on the first call, so code that registers a library while other static objects
// are still being set up finds it ready.
std::vector<std::string>& Libraries() {
    static std::vector<std::string> libraries;
    return libraries;
}

}  // namespace

MetadataErrorCode MetadataRegistry::Register(std::span<const std::uint8_t> image,
                                             MetadataMode mode) {
    MetadataImage decoded;
    MetadataErrorCode code = MetadataImage::Decode(image, decoded);
    if (code != MetadataErrorCode::OK) return code;
    // Decode accepts images of other interface versions, so the comparison has to happen here,
    // before anything is stored.
    if (decoded.InterfaceVersion != InterfaceVersion)
        return MetadataErrorCode::INTERFACE_VERSION_MISMATCH;
    // SuperSet skips this lookup, so a library outside the build passes.
    if (mode == MetadataMode::Exact && !IsAotLibrary(decoded.Library))
        return MetadataErrorCode::LIBRARY_NOT_IN_BUILD;
    // The name is moved out only after the lookup has used it, and the lookup keeps each name in
    // the list once.
    if (!IsRegistered(decoded.Library)) Libraries().push_back(std::move(decoded.Library));
    return MetadataErrorCode::OK;
}

MetadataErrorCode MetadataRegistry::Register(std::string_view image, MetadataMode mode) {
    return Register(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()),
                    mode);
}

bool MetadataRegistry::IsRegistered(std::string_view library) {
    const auto& libraries = Libraries();
    return std::find(libraries.begin(), libraries.end(), library) != libraries.end();
}

std::vector<std::string> MetadataRegistry::Registered() {
    // The caller gets a copy, which a later Register or Clear does not change.
    return Libraries();
}

void MetadataRegistry::Clear() {
    Libraries().clear();
}

}  // namespace Platform::Interp
