// Loading game modules from their bytes.
#include "tarnwick/platform/interp/AssemblyLoader.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <memory>

#include "tarnwick/platform/interp/GameModule.h"
#include "tarnwick/platform/interp/InterfaceVersion.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"
#include "tarnwick/platform/interp/internal/ElfCheck.h"
#include "tarnwick/platform/interp/internal/ImageMapper.h"

namespace Platform::Interp {

namespace {

using VersionFn = std::uint32_t (*)();
using NameFn = const char* (*)();
using RequiresFn = const char* const* (*)();
using EntryFn = void (*)(ModuleContext*);

// Bounds the walk over a list whose end only a null pointer marks: 1024 names are accepted, a
// 1025th refuses the module.
constexpr std::size_t kMaxRequires = 1024;
constexpr std::size_t kMaxNameSize = 255;

// An image that was mapped, with what became of it.
struct MappedModule {
    // The raw 32 bytes of the SHA-256, not hex text; Load compares it to recognise an image that
    // is already mapped.
    std::string digest;
    internal::MappedImage image;
    // Null together with an empty entryFailure means that the image was refused before its entry
    // point ran, so its checks may run again.
    const Assembly* assembly = nullptr;  // set once its entry point succeeded
    std::string entryFailure;            // set when its entry point failed
    // The scenes the module registered, kept so that a later load of the same image can
    // register them again with an engine that has been reset since.
    std::vector<std::pair<std::string, Platform::Engine::Engine::SceneBuilder>> scenes;
};

// Both lists hold pointers to separately allocated records, so the references that Load returns
// and MappedModule::assembly stay valid while the vectors grow.
struct LoaderState {
    std::vector<std::unique_ptr<MappedModule>> modules;
    std::vector<std::unique_ptr<Assembly>> assemblies;
    ImageStorage storage = ImageStorage::MemoryFile;
};

LoaderState& S() {
    static LoaderState state;
    return state;
}

std::string Sha256(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw AssemblyLoadError("cannot compute the digest of the image");
    return std::string(reinterpret_cast<const char*>(digest), size);
}

// Looks up one exported function. The first dlerror call discards any older error, so the text
// read after a failed dlsym belongs to this lookup.
void* Symbol(void* handle, const char* name) {
    ::dlerror();
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        const char* error = ::dlerror();
        throw AssemblyLoadError(
            std::string("the image is not a game module of this build: it has no ") + name + " (" +
            (error != nullptr ? error : "no such symbol") + ")");
    }
    return symbol;
}

template <class Fn>
Fn Function(void* handle, const char* name) {
    return reinterpret_cast<Fn>(Symbol(handle, name));
}

// Passes each scene to the engine at once and also keeps it twice: the name for the Assembly's
// list, the builder for registering again after an engine reset. The builder is copied to the
// engine before it is moved into the list, so both hold a usable one.
class Context final : public ModuleContext {
public:
    explicit Context(std::string name) : m_Name(std::move(name)) {}
    const std::string& AssemblyName() const override { return m_Name; }
    void RegisterScene(const std::string& name,
                       Platform::Engine::Engine::SceneBuilder builder) override {
        Platform::Engine::Engine::RegisterScene(name, builder);
        m_Scenes.push_back(name);
        m_Builders.emplace_back(name, std::move(builder));
    }
    std::vector<std::string> TakeScenes() { return std::move(m_Scenes); }
    std::vector<std::pair<std::string, Platform::Engine::Engine::SceneBuilder>> TakeBuilders() {
        return std::move(m_Builders);
    }

private:
    std::string m_Name;
    std::vector<std::string> m_Scenes;
    std::vector<std::pair<std::string, Platform::Engine::Engine::SceneBuilder>> m_Builders;
};

// Runs the checks of a mapped module and its entry point (see AssemblyLoader.h).
const Assembly& Start(MappedModule& module) {
    void* handle = module.image.handle;
    // The version is asked before the other symbols are looked up, so a module built for another
    // interface is refused with the two version numbers, not with a complaint about some missing
    // function.
    auto version = Function<VersionFn>(handle, ModuleInterfaceVersionSymbol)();
    if (version != InterfaceVersion)
        throw AssemblyLoadError("the game module is built for interface version " +
                                std::to_string(version) + ", this build has interface version " +
                                std::to_string(InterfaceVersion));
    auto nameFn = Function<NameFn>(handle, ModuleNameSymbol);
    auto requiresFn = Function<RequiresFn>(handle, ModuleRequiresSymbol);
    // The entry point is resolved before any further module code is called, so an image without
    // one is refused before its name or requirements are read.
    auto entry = Function<EntryFn>(handle, ModuleEntrySymbol);

    const char* rawName = nameFn();
    std::string name = rawName != nullptr ? std::string(rawName) : std::string();
    if (name.empty() || name.size() > kMaxNameSize)
        throw AssemblyLoadError("the game module declares no valid name");
    // Find sees only assemblies whose entry point succeeded, so a refused module does not block
    // its name for a later one.
    if (AssemblyLoader::Find(name) != nullptr)
        throw AssemblyLoadError("another assembly named '" + name + "' is already loaded");

    std::vector<std::string> requiredMetadata;
    // Gathers every unregistered library before refusing, so a single message names them all, for
    // example "Std.Core, Platform.Tween".
    std::string missing;
    const char* const* list = requiresFn();
    for (std::size_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
        if (i == kMaxRequires)
            throw AssemblyLoadError("assembly '" + name + "' requires too many libraries");
        requiredMetadata.emplace_back(list[i]);
        if (!MetadataRegistry::IsRegistered(list[i]))
            missing += (missing.empty() ? "" : ", ") + requiredMetadata.back();
    }
    if (!missing.empty())
        throw AssemblyLoadError("assembly '" + name +
                                "' needs metadata that is not registered: " + missing);

    Context context(name);
    // The failure text is stored before throwing because the entry point may have had effects
    // already; Load finds the text on the next attempt and throws it again without a second call.
    // The second handler covers thrown values that are not standard exceptions.
    try {
        entry(&context);
    } catch (const std::exception& e) {
        module.entryFailure = "the entry point of assembly '" + name + "' failed: " + e.what();
        throw AssemblyLoadError(module.entryFailure);
    } catch (...) {
        module.entryFailure = "the entry point of assembly '" + name + "' failed";
        throw AssemblyLoadError(module.entryFailure);
    }
    auto assembly = std::make_unique<Assembly>(name, version, std::move(requiredMetadata),
                                               context.TakeScenes());
    // The raw pointer is taken before ownership moves into the loader's list. Once set, it makes
    // later loads of these bytes return this assembly without calling Start.
    module.assembly = assembly.get();
    module.scenes = context.TakeBuilders();
    S().assemblies.push_back(std::move(assembly));
    return *module.assembly;
}

}  // namespace

// The header check runs first, so bytes that fail it are neither hashed nor mapped. The digest
// then decides the path: a loaded module is returned, a failed entry point is reported again, and
// anything else goes to Start, with a new mapping only for bytes not seen before.
const Assembly& AssemblyLoader::Load(std::span<const std::uint8_t> image) {
    std::string reason = internal::CheckElfHeader(image);
    if (!reason.empty()) throw AssemblyLoadError(reason);

    std::string digest = Sha256(image);
    MappedModule* module = nullptr;
    for (auto& m : S().modules)
        if (m->digest == digest) module = m.get();
    if (module != nullptr) {
        if (module->assembly != nullptr) {
            // Only absent scenes are registered again, so a scene of the same name that is
            // registered now, perhaps by another module, is not replaced.
            for (auto& [name, builder] : module->scenes)
                if (!Platform::Engine::Engine::HasScene(name))
                    Platform::Engine::Engine::RegisterScene(name, builder);
            return *module->assembly;
        }
        if (!module->entryFailure.empty()) throw AssemblyLoadError(module->entryFailure);
    } else {
        auto mapped = std::make_unique<MappedModule>();
        mapped->digest = std::move(digest);
        // Mapping comes before the record is added, so an exception here leaves no entry behind.
        // The record is added before Start runs, so a refusal there keeps the handle for the next
        // attempt.
        mapped->image = internal::MapImage(image, S().storage);
        module = mapped.get();
        S().modules.push_back(std::move(mapped));
    }
    return Start(*module);
}

const Assembly& AssemblyLoader::Load(std::string_view image) {
    return Load(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
}

const Assembly* AssemblyLoader::Find(std::string_view name) {
    for (const auto& assembly : S().assemblies)
        if (assembly->Name() == name) return assembly.get();
    return nullptr;
}

std::vector<const Assembly*> AssemblyLoader::Loaded() {
    std::vector<const Assembly*> loaded;
    for (const auto& assembly : S().assemblies) loaded.push_back(assembly.get());
    return loaded;
}

// Affects later mappings only; an image that is already mapped is reused whatever the setting.
void AssemblyLoader::SetStorage(ImageStorage storage) {
    S().storage = storage;
}

}  // namespace Platform::Interp
