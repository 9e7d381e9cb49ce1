// Loading game modules from their bytes: real modules built by this folder's CMake, refused
// when their metadata is missing or when the bytes are no game module of this build.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "TestFiles.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/interp/AssemblyLoader.h"
#include "tarnwick/platform/interp/InterfaceVersion.h"
#include "tarnwick/platform/interp/MetadataImage.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"

using namespace Platform::Interp;
using ::testing::HasSubstr;

namespace {

// Loads real and damaged module images from memory and checks what the loader accepts, what it
// refuses and the message it gives. LoadError returns the refusal text, or an empty string when
// the image loads; another kind of exception passes through and fails the test. RegisterMetadata
// supplies what a module may need first. The fixture clears the metadata registry and the engine
// around each test, but an assembly that was loaded stays loaded through an engine reset, so tests
// in one process can see modules of earlier ones.
std::string LoadError(const std::string& image) {
    try {
        AssemblyLoader::Load(image);
    } catch (const AssemblyLoadError& e) {
        return e.what();
    }
    return "";
}

// Encodes an image with this build's interface version instead of reading a file. A failed ASSERT
// leaves only this helper, so the calling test goes on after it.
void RegisterMetadata(const char* library) {
    ASSERT_EQ(MetadataRegistry::Register(MetadataImage::Encode(library, InterfaceVersion),
                                         MetadataMode::SuperSet),
              MetadataErrorCode::OK);
}

class AssemblyLoaderTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        MetadataRegistry::Clear();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        MetadataRegistry::Clear();
        EngineFixture::TearDown();
        AssemblyLoader::SetStorage(ImageStorage::MemoryFile);
    }
};

}  // namespace

TEST_F(AssemblyLoaderTest, AModuleLoadsOnlyOnceTheMetadataItNeedsIsRegistered) {
    const std::string image = ReadFile(TEST_MODULE_GAME);
    // An empty string would mean that the file could not be read, and the messages below would
    // then mislead.
    ASSERT_FALSE(image.empty());

    EXPECT_EQ(LoadError(image),
              "assembly 'Game' needs metadata that is not registered: Tarnwick.Lib");
    // A refused load leaves nothing behind: no assembly to find and no scene in the engine.
    EXPECT_EQ(AssemblyLoader::Find("Game"), nullptr);
    EXPECT_FALSE(Platform::Engine::Engine::HasScene("StartupScene"));

    RegisterMetadata("Std.Core");
    RegisterMetadata("Tarnwick.Lib");
    // The same bytes that were refused above now load, so a refusal for missing metadata is not
    // remembered.
    const Assembly& game = AssemblyLoader::Load(image);
    EXPECT_EQ(game.Name(), "Game");
    EXPECT_EQ(game.InterfaceVersion(), InterfaceVersion);
    // Std.Core was registered too but is not listed: this is what the module asks for, not what
    // happens to be available.
    EXPECT_EQ(game.RequiredMetadata(), std::vector<std::string>{"Tarnwick.Lib"});
    EXPECT_EQ(game.Scenes(), std::vector<std::string>{"StartupScene"});
    EXPECT_EQ(AssemblyLoader::Find("Game"), &game);

    // the scene it registered is built by the module's code, with the framework's type names
    ASSERT_TRUE(Platform::Engine::Engine::HasScene("StartupScene"));
    Platform::Engine::Engine::LoadSceneNow("StartupScene", Platform::Engine::LoadSceneMode::Single);
    EXPECT_NE(Platform::Engine::Engine::Find("TestGame.StartupMarker"), nullptr);

    // the same bytes again: the loaded assembly, nothing mapped or run again; an engine that
    // was reset meanwhile gets the module's scenes back from what the module registered
    Platform::Engine::Engine::Reset();
    // Comparing addresses shows that this is the same assembly object and not an equal copy.
    EXPECT_EQ(&AssemblyLoader::Load(image), &game);
    ASSERT_TRUE(Platform::Engine::Engine::HasScene("StartupScene"));
    Platform::Engine::Engine::LoadSceneNow("StartupScene", Platform::Engine::LoadSceneMode::Single);
    EXPECT_NE(Platform::Engine::Engine::Find("TestGame.StartupMarker"), nullptr);
}

TEST_F(AssemblyLoaderTest, ImagesThatAreNoGameModuleOfThisBuildAreRefusedWithTheReason) {
    const std::string game = ReadFile(TEST_MODULE_GAME);
    Dl_info zlibInfo{};
    // Finds the file that holds crc32. The shared zlib is a valid ELF library for this machine,
    // which makes it a good example of a library that is no game module.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&crc32), &zlibInfo), 0);
    const std::string zlib = ReadFile(zlibInfo.dli_fname);
    ASSERT_FALSE(zlib.empty());

    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // Changes one byte in a copy of the good module, so each patched case differs from a loadable
    // image in a single header field.
    auto patched = [&](std::size_t at, char byte) {
        std::string s = game;
        s[at] = byte;
        return s;
    };

    struct Case {
        const char* what;
        std::string image;
        const char* message;  // a part of the message
    };
    // In an ELF header byte 4 is the class, and the type and machine fields start at bytes 16 and
    // 18, low byte first here: 0x28 is the 40 in the message. A 64-bit header takes 64 bytes, so
    // 20 bytes cut into it, while 100 bytes keep it whole and lose program headers.
    const Case cases[] = {
        {"empty", "", "the image is not an ELF shared object"},
        {"random bytes", noise, "the image is not an ELF shared object"},
        {"ELF header only", game.substr(0, 20), "the image is not an ELF shared object"},
        {"32-bit", patched(4, '\x01'), "not a 64-bit little-endian ELF object"},
        {"relocatable object", patched(16, '\x01'), "an ELF object of type 1, not a shared object"},
        {"another machine", patched(18, '\x28'), "built for another machine (ELF machine 40"},
        {"cut short", game.substr(0, 4096), "the image is truncated: a segment ends at byte "},
        {"program headers cut off", game.substr(0, 100), "its program headers lie outside it"},
        {"a library without the entry points", zlib,
         "the image is not a game module of this build: it has no "
         "tarnwick_game_module_interface_version ("},
        {"an executable", ReadFile("/proc/self/exe"), "the dynamic loader refused the image: "},
    };
    for (const Case& c : cases) {
        std::string message = LoadError(c.image);
        EXPECT_FALSE(message.empty()) << c.what;
        // Only a part is compared, because some messages go on with details that depend on the
        // file or the system.
        EXPECT_THAT(message, HasSubstr(c.message)) << c.what;
    }
    // the dynamic loader's own text is included
    EXPECT_THAT(LoadError(zlib), HasSubstr("undefined symbol"));
    // Game may still be loaded from an earlier test. Any other name would mean that a refused
    // image was kept.
    for (const Assembly* loaded : AssemblyLoader::Loaded()) EXPECT_EQ(loaded->Name(), "Game");
}

TEST_F(AssemblyLoaderTest, AModuleForAnotherInterfaceVersionIsRefused) {
    // Registered first, so that missing metadata cannot be the reason for the refusal.
    RegisterMetadata("Tarnwick.Lib");
    EXPECT_EQ(LoadError(ReadFile(TEST_MODULE_OTHER_VERSION)),
              "the game module is built for interface version " +
                  std::to_string(InterfaceVersion + 98) + ", this build has interface version " +
                  std::to_string(InterfaceVersion));
    EXPECT_EQ(AssemblyLoader::Find("OtherVersion"), nullptr);
}

TEST_F(AssemblyLoaderTest, AnEntryPointThatFailsRefusesTheModuleForGood) {
    RegisterMetadata("Tarnwick.Lib");
    const std::string image = ReadFile(TEST_MODULE_FAILING);
    const std::string expected = "the entry point of assembly 'Failing' failed: no start-up scene";
    EXPECT_EQ(LoadError(image), expected);
    // The second attempt has to fail with the same text, so a failed module cannot slip through on
    // a retry.
    EXPECT_EQ(LoadError(image), expected);
    EXPECT_EQ(AssemblyLoader::Find("Failing"), nullptr);
}

TEST_F(AssemblyLoaderTest, ATemporaryFileInTheDataFolderServesAndIsRemoved) {
    TestSupport::TempFolder temp;
    const std::filesystem::path& folder = temp.Path();
    Platform::Engine::Application::SetPersistentDataPath(folder);
    AssemblyLoader::SetStorage(ImageStorage::TemporaryFile);

    const Assembly& second = AssemblyLoader::Load(ReadFile(TEST_MODULE_SECOND));
    EXPECT_EQ(second.Name(), "Second");
    EXPECT_TRUE(second.RequiredMetadata().empty());
    EXPECT_EQ(second.Scenes(), std::vector<std::string>{"SecondScene"});
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    Platform::Engine::Application::Reset();
}

TEST_F(AssemblyLoaderTest, DistinctModulesLoadedOneAfterAnotherAreEachTheirOwn) {
    // in-memory images are opened under a descriptor path; a second image must never be
    // taken for the first one
    RegisterMetadata("Tarnwick.Lib");
    // Each answer can only come from its own module: a start-up failure, a version refusal and a
    // successful load. If a later image were taken for the first, its answer would name 'Failing'
    // again.
    EXPECT_THAT(LoadError(ReadFile(TEST_MODULE_FAILING)), HasSubstr("'Failing'"));
    EXPECT_THAT(LoadError(ReadFile(TEST_MODULE_OTHER_VERSION)), HasSubstr("interface version"));
    EXPECT_EQ(AssemblyLoader::Load(ReadFile(TEST_MODULE_SECOND)).Name(), "Second");
}
