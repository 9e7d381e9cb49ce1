// The verified cache on disk: what counts as held across runs, what a changed or vanished
// file does to its record, and writes that are atomic.
#include <gtest/gtest.h>

#include "AssetsTestSupport.h"
#include "tarnwick/platform/assets/CacheStore.h"

#include <sys/stat.h>

using namespace AssetsTest;

namespace {

// Computes size and both checksums from the given content, so a test can describe a file that
// differs from what it puts on disk.
ManifestFile FileWith(const std::string& name, const std::string& content) {
    return {name, static_cast<std::int64_t>(content.size()), Sha256::Of(content), Crc32(content)};
}

// The order of `files` sets each file's index, which is what Missing returns and what its second
// argument is indexed by.
PackageManifest ManifestOf(const std::vector<ManifestFile>& files) {
    PackageManifest m;
    m.PackageName = "P";
    m.Version = "1";
    for (const auto& f : files) m.AddFile(f);
    return m;
}

// Puts a verified file in place the way the downloader does: written, renamed, recorded.
void Place(CacheStore& cache, const ManifestFile& f, const std::string& content) {
    // The file has to be in place before it is recorded. An empty string from Record means
    // success, as with the other calls of the store here.
    WriteText(cache.FilePath(f.Name), content);
    ASSERT_EQ(cache.Record(f), "");
}

}  // namespace

// Five files, each in another state after the first run: a untouched, b gone, c changed with equal
// size, d valid but unrecorded, e of the wrong size. One Verify has to sort them out.
TEST(CacheStore, HeldFilesSurviveANewRunAndChangesAreNoticed) {
    TempFolder temp;
    auto a = FileWith("a.bin", "alpha"), b = FileWith("b.bin", "bravo"),
         c = FileWith("c.bin", "charlie");
    {
        // The scope ends this store before the next one opens the same folder, since an open store
        // keeps others out.
        CacheStore cache(temp.Path());
        ASSERT_EQ(cache.Open(), "");
        Place(cache, a, "alpha");
        Place(cache, b, "bravo");
        Place(cache, c, "charlie");
    }
    // Between runs: b vanishes, c is replaced by other bytes of the same size, and a file
    // nobody recorded (d, a run stopped before its journal line) is in place.
    fs::remove(temp.Path() / "Files/b.bin");
    WriteText(temp.Path() / "Files/c.bin", "CHARLIE");
    auto d = FileWith("d.bin", "delta");
    WriteText(temp.Path() / "Files/d.bin", "delta");
    auto e = FileWith("e.bin", "echo");
    // "echo" has 4 bytes and this has 5, so the size alone shows that it is wrong.
    WriteText(temp.Path() / "Files/e.bin", "ECHO!");
    WriteText(temp.Path() / "Temp/x.part", "half");

    CacheStore cache(temp.Path());
    ASSERT_EQ(cache.Open(), "");
    EXPECT_FALSE(fs::exists(temp.Path() / "Temp/x.part")) << "unverified leftovers go";
    auto m = ManifestOf({a, b, c, d, e});
    cache.Verify(m);
    EXPECT_TRUE(cache.Holds(a));
    EXPECT_FALSE(cache.Holds(b));
    EXPECT_FALSE(cache.Holds(c));
    EXPECT_FALSE(fs::exists(temp.Path() / "Files/c.bin")) << "a file that fails is removed";
    EXPECT_TRUE(cache.Holds(d)) << "an unrecorded file that verifies counts";
    EXPECT_FALSE(cache.Holds(e));
    EXPECT_FALSE(fs::exists(temp.Path() / "Files/e.bin"));
    // Indices follow the order a, b, c, d, e from 0: b is 1, c is 2 and e is 4.
    EXPECT_EQ(cache.Missing(m, {}), (std::vector<std::uint32_t>{1, 2, 4}));
    // The second argument holds one flag per manifest index. The 1 at index 1 marks b as available
    // elsewhere, so it drops out and 2 and 4 remain.
    EXPECT_EQ(cache.Missing(m, {0, 1, 0, 0, 0}), (std::vector<std::uint32_t>{2, 4}));
    // A record is for one content: the same name with another hash is not held.
    EXPECT_FALSE(cache.Holds(FileWith("a.bin", "ALPHA")));
}

TEST(CacheStore, AJournalLineCutOffByACrashIsIgnored) {
    TempFolder temp;
    auto a = FileWith("a.bin", "alpha");
    {
        CacheStore cache(temp.Path());
        ASSERT_EQ(cache.Open(), "");
        Place(cache, a, "alpha");
    }
    // Appended after the first store has closed. The line stops inside its third field and has no
    // line end; Open has to get past it, and the entry before it keeps its worth.
    std::ofstream(temp.Path() / "Journal", std::ios::app) << "b.bin\t5\t12";
    CacheStore cache(temp.Path());
    ASSERT_EQ(cache.Open(), "");
    cache.Verify(ManifestOf({a}));
    EXPECT_TRUE(cache.Holds(a));
}

// Covers a first write, a replacement, a write that cannot make its temporary file, and a folder
// that cannot be created.
TEST(CacheStore, WritesAreAtomicAndFailuresSayWhy) {
    TempFolder temp;
    CacheStore cache(temp.Path() / "cache");
    ASSERT_EQ(cache.Open(), "");
    fs::path target = cache.Root() / "Version";
    ASSERT_EQ(cache.WriteAtomic(target, "1"), "");
    ASSERT_EQ(cache.WriteAtomic(target, "2"), "");
    EXPECT_EQ(ReadText(target), "2");

    // A plain file now stands where the temporary folder was. The write fails before it touches
    // the target, which is why the old content can stay.
    fs::remove_all(cache.TempDir());
    WriteText(cache.TempDir(), "in the way");
    std::string error = cache.WriteAtomic(target, "3");
    EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    EXPECT_EQ(ReadText(target), "2") << "the old content stays";

    WriteText(temp.Path() / "blocked", "file");
    // The parent of this folder is a file, so creating it fails for any user, root included.
    CacheStore blocked(temp.Path() / "blocked" / "cache");
    EXPECT_NE(blocked.Open().find("Cannot create the cache folder"), std::string::npos);
}

TEST(CacheStore, OneStoreAtATimeOpensAFolder) {
    TempFolder temp;
    // Held by pointer so that its life, and with it the lock, can end in the middle of the test.
    auto first = std::make_unique<CacheStore>(temp.Path() / "cache");
    ASSERT_EQ(first->Open(), "");
    CacheStore second(temp.Path() / "cache");
    // TryLock reports a busy folder as a state; Open turns the same situation into an error text.
    EXPECT_EQ(second.TryLock(), CacheStore::LockState::Busy);
    EXPECT_NE(second.Open().find("is in use by another launcher"), std::string::npos);
    first.reset();  // the first launcher ends
    EXPECT_EQ(second.Open(), "");
    // The store that holds the lock is told so, not that the folder is busy.
    EXPECT_EQ(second.TryLock(), CacheStore::LockState::Held);
}

// Compares inode numbers around repeated writes. An atomic write puts a new file in place by
// renaming, which gives a new inode, so an equal number means that nothing was written.
TEST(CacheStore, WhatIsUnchangedIsNotWrittenAgain) {
    TempFolder temp;
    fs::path root = temp.Path() / "cache";
    struct stat before {}, after {};
    {
        CacheStore cache(root);
        ASSERT_EQ(cache.Open(), "");
        ASSERT_EQ(cache.WriteAtomic(cache.VersionFile(), "7"), "");
        ASSERT_EQ(cache.AcceptSequence(5), "");
        ASSERT_EQ(::stat(cache.VersionFile().c_str(), &before), 0);
        ASSERT_EQ(cache.WriteAtomic(cache.VersionFile(), "7"), "");
        ASSERT_EQ(::stat(cache.VersionFile().c_str(), &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino) << "a rename would have replaced it";

        ASSERT_EQ(::stat(cache.SequenceFile().c_str(), &before), 0);
        EXPECT_EQ(cache.AcceptSequence(5), "");
        // A lower number is no error: the call succeeds and 5 stays, in the file as well as in
        // memory.
        EXPECT_EQ(cache.AcceptSequence(3), "");
        ASSERT_EQ(::stat(cache.SequenceFile().c_str(), &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(cache.AcceptedSequence(), 5u) << "it only grows";
    }
    CacheStore next(root);
    // The first store has closed with its scope, so this one can take the folder and read the
    // sequence from disk.
    ASSERT_EQ(next.Open(), "");
    EXPECT_EQ(next.AcceptedSequence(), 5u);
}
