// A data folder on read-only storage. The folder is bind-mounted read-only over itself in a
// mount namespace of this process's own (made before any thread starts, so every thread of
// the test sees it and nothing leaks out); root ignores file modes, but not a read-only mount.
// An up-to-date cache starts, updates to its current version, downloads nothing and loads
// from there; a fresh read-only folder fails the start saying it cannot be written.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "AssetsTestSupport.h"

using namespace AssetsTest;

namespace {

bool g_PrivateMounts = false;

// Makes `folder` read-only until the object goes.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const fs::path& folder) : m_Folder(folder) {
        m_Ok = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
               ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                       nullptr) == 0;
    }
    ~ReadOnlyMount() { ::umount2(m_Folder.c_str(), MNT_DETACH); }
    bool Ok() const { return m_Ok; }

private:
    fs::path m_Folder;
    bool m_Ok = false;
};

Files Three() {
    return {{"Assets/a.txt", "alpha"},
            {"Assets/b.txt", std::string(200000, 'b')},
            {"Assets/Scenes/Start.scene", "Start"}};
}

class ReadOnlyDataFolderTest : public PackageFixture {};

}  // namespace

TEST_F(ReadOnlyDataFolderTest, AnUpToDateCacheStartsAndServesFromReadOnlyStorage) {
    if (!g_PrivateMounts) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    Build("1", Three());
    {
        auto package = Updated("1");
        ASSERT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());
    }
    RestartEngine();
    ReadOnlyMount readOnly(data);
    ASSERT_TRUE(readOnly.Ok()) << std::strerror(errno);
    ASSERT_FALSE(std::ofstream(data / "probe")) << "the folder is read-only";

    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(Online());
    Wait(init);
    ASSERT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
    EXPECT_EQ(package->GetPackageVersion(), "1");
    auto version = package->RequestPackageVersionAsync();
    Wait(version);
    ASSERT_EQ(version->PackageVersion(), "1");
    auto update = package->UpdatePackageManifestAsync("1", true, 60);
    Wait(update);
    EXPECT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();
    auto downloader = package->CreateResourceDownloader(10, 3);
    EXPECT_EQ(downloader->TotalDownloadCount(), 0);
    EXPECT_TRUE(RunDownload(downloader).empty());
    EXPECT_EQ(downloader->Status(), OperationStatus::Succeed) << downloader->Error();
    auto asset = package->LoadAssetAsync("Assets/b.txt");
    Wait(asset);
    ASSERT_EQ(asset->Status(), OperationStatus::Succeed) << asset->Error();
    EXPECT_EQ(asset->AssetObject()->Bytes().size(), 200000u);

    // A newer version cannot be taken there: the failure names the read-only storage.
    Build("2", {{"Assets/a.txt", "alpha 2"}});
    auto newer = package->UpdatePackageManifestAsync("2");
    Wait(newer);
    EXPECT_EQ(newer->Status(), OperationStatus::Failed);
    EXPECT_NE(newer->Error().find("Read-only file system"), std::string::npos) << newer->Error();
    EXPECT_EQ(package->GetPackageVersion(), "1");
}

TEST_F(ReadOnlyDataFolderTest, AFreshReadOnlyFolderIsReportedAsNotWritable) {
    if (!g_PrivateMounts) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    Build("1", Three());
    fs::create_directories(data);
    ReadOnlyMount readOnly(data);
    ASSERT_TRUE(readOnly.Ok()) << std::strerror(errno);
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(Online());
    Wait(init);
    EXPECT_EQ(init->Status(), OperationStatus::Failed);
    EXPECT_NE(init->Error().find("Read-only file system"), std::string::npos) << init->Error();
    EXPECT_EQ(init->Error().find("not a folder"), std::string::npos) << init->Error();
    EXPECT_TRUE(Logged({"did not start", "Read-only file system"}));
}

int main(int argc, char** argv) {
    // Before any thread exists: the namespace is the whole process's.
    g_PrivateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
