// The metadata tool: the images it writes register, one per precompiled library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestFiles.h"
#include "tarnwick/platform/interp/AotLibraries.h"
#include "tarnwick/platform/interp/MetadataImage.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"
#include "support/TempFolder.h"

// Runs the metadata tool as a child process and checks its exit status and the files it leaves
// behind. RunTool starts the tool with this process's environment, which `environ` provides, and
// waits for it with a time limit. The fixture gives each test a scratch directory and an empty
// registry. The tests then read the written images back through the registry or the decoder.
extern char** environ;

using namespace Platform::Interp;
namespace fs = std::filesystem;

namespace {

// Runs the tool with `args` (output silenced) and returns its exit status, or -1 when it did
// not end within 30 s.
int RunTool(std::vector<std::string> args) {
    // The first argument of a process is by convention its own path. `args` was passed by value,
    // so the caller's list stays as it was.
    args.insert(args.begin(), AOTMETA_TOOL);
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not be changed again before the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, AOTMETA_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number directly, so anything but 0 means that no child was
    // started.
    if (spawned != 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, so the loop polls every 5
    // ms and can watch the deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits for the killed child without a time limit, so that it does not stay behind as
            // a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An exit status lies between 0 and 255, so -1 cannot be confused with one. A tool ended by a
    // signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AotMetaToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        MetadataRegistry::Clear();
    }
    void TearDown() override { MetadataRegistry::Clear(); }
    TestSupport::TempFolder m_Temp;
    fs::path m_Dir = m_Temp.Path() / "out";  // made by the tool
};

}  // namespace

TEST_F(AotMetaToolTest, AllWritesARegistrableImageForEachLibrary) {
    // The directory does not exist yet, so the tool has to create it.
    ASSERT_EQ(RunTool({"--all", m_Dir.string()}), 0);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(m_Dir)) {
        (void)entry;
        ++files;
    }
    // Together with the loop below, which registers one named file per library, an equal count
    // shows that there is no extra file.
    EXPECT_EQ(files, AotLibraries.size());
    for (const AotLibrary& library : AotLibraries) {
        fs::path file = m_Dir / (std::string(library.Name) + std::string(AotMetadataSuffix));
        EXPECT_EQ(MetadataRegistry::Register(ReadFile(file), MetadataMode::Exact),
                  MetadataErrorCode::OK)
            << file;
    }
    // As many registrations as libraries means that no image replaced another under the same name.
    EXPECT_EQ(MetadataRegistry::Registered().size(), AotLibraries.size());
}

TEST_F(AotMetaToolTest, LibraryWritesOneImageNamingIt) {
    fs::create_directories(m_Dir);
    fs::path file = m_Dir / "Extra.bytes";
    ASSERT_EQ(RunTool({"--library", "Game.Extra", "--out", file.string()}), 0);
    std::string image = ReadFile(file);
    MetadataImage decoded;
    ASSERT_EQ(
        MetadataImage::Decode(
            std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()), decoded),
        MetadataErrorCode::OK);
    EXPECT_EQ(decoded.Library, "Game.Extra");
    // Encoding the name again with the decoded version has to give the same bytes, so the file
    // holds nothing besides what Encode writes.
    EXPECT_EQ(image, MetadataImage::Encode("Game.Extra", decoded.InterfaceVersion));
}

TEST_F(AotMetaToolTest, WrongUsageEndsWithStatus2AndWritesNothing) {
    fs::create_directories(m_Dir);
    // Covers no arguments, either half of the single-library form alone, a name with a space, both
    // forms at once, an unknown option and an option without its value.
    const std::vector<std::vector<std::string>> usages = {
        {},
        {"--library", "X"},
        {"--out", (m_Dir / "x").string()},
        {"--library", "bad name", "--out", (m_Dir / "x").string()},
        {"--all", m_Dir.string(), "--library", "X"},
        {"--frobnicate", "1"},
        {"--all"},
    };
    for (const auto& args : usages) {
        EXPECT_EQ(RunTool(args), 2) << (args.empty() ? "(none)" : args[0]);
    }
    // The directory was created first, so this check sees any file written by the usages that name
    // a path in it.
    EXPECT_TRUE(fs::is_empty(m_Dir));
}
