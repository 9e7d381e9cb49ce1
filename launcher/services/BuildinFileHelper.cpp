#include "tarnwick/launcher/services/BuildinFileHelper.h"

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Json.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/services/GameQueryServices.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

bool BuildinFileHelper::_isInit = false;

std::unordered_map<std::string, BuildinFileHelper::PackageQuery>& BuildinFileHelper::Packages() {
    // Allocated once and never deleted, so the index stays usable while other static objects are
    // destroyed at exit.
    static auto* packages = [] {
        auto* p = new std::unordered_map<std::string, PackageQuery>();
        p->reserve(10);
        return p;
    }();
    return *packages;
}

std::optional<BuildinFileManifest> BuildinFileManifest::Load(const std::string& name) {
    auto text = Platform::Engine::Resources::LoadText(name);
    if (!text) return std::nullopt;
    auto manifest = Platform::Engine::Json::FromJson<BuildinFileManifest>(text->Text());
    // Text that parses to no object becomes an empty manifest, so an empty result means only that
    // the resource is absent.
    return manifest ? manifest : BuildinFileManifest{};
}

void BuildinFileHelper::Init() {
    if (auto patch = PatchHook::Find<"GameCode-BuildinFileHelper-Init0">())
        return patch->InvokeStatic<void>();
    if (_isInit) return;
    _isInit = true;
    auto manifest = BuildinFileManifest::Load("BuildinFileManifest");
    if (!manifest) return;
    auto& packages = Packages();
    for (const auto& element : manifest->BuildinFiles) {
        auto it = packages.find(element.PackageName);
        if (it == packages.end()) it = packages.emplace(element.PackageName, PackageQuery()).first;
        if (!it->second.Elements.emplace(element.FileName, element).second)
            throw Tarnwick::Core::ArgumentError(
                "An item with the same key has already been added. Key: " + element.FileName);
    }
}

bool BuildinFileHelper::FileExists(const std::string& packageName, const std::string& fileName,
                                   const std::string& fileCRC32) {
    if (auto patch = PatchHook::Find<"GameCode-BuildinFileHelper-FileExists0">())
        return patch->InvokeStatic<bool>(packageName, fileName, fileCRC32);
    if (!_isInit) Init();
    auto& packages = Packages();
    auto package = packages.find(packageName);
    if (package == packages.end()) return false;
    auto element = package->second.Elements.find(fileName);
    if (element == package->second.Elements.end()) return false;
    // This is the namespace-level GameQueryServices, not the class of the same name nested in
    // AssetPackageHelper, which has its own flag.
    if (GameQueryServices::CompareFileCRC) return element->second.FileCRC32 == fileCRC32;
    return true;
}

void BuildinFileHelper::ResetForTests() {
    // Flag and index are cleared together: with old entries left in place, the next Init would
    // throw at the first file name it met again.
    _isInit = false;
    Packages().clear();
}

}  // namespace GameCode
