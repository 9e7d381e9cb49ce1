// Manifests: the signed text form round-trips; anything malformed, cut off, tampered with,
// signed by another key or naming a file outside the cache folder is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/PackageManifest.h"
#include "tarnwick/platform/assets/Signature.h"

using namespace Platform::Assets;

namespace {

// The first pair signs every manifest built here; `other` exists only to give a well-formed public
// key that did not sign them.
struct Keys {
    KeyPair pair = Signature::GenerateKeyPair();
    KeyPair other = Signature::GenerateKeyPair();
};
// The pairs are made once, on the first call, and live until the process ends. Signing and parsing
// must see the same pair, so a fresh one per call would make good manifests fail to verify.
Keys& K() {
    static Keys k;
    return k;
}

// AddFile returns the index that AddAsset takes, here 0 and then 1. The refusal tests search the
// serialized text for these exact names, the size 5 and the index 1, so changing a value here
// means changing their search strings too.
PackageManifest Sample() {
    PackageManifest m;
    m.PackageName = "DefaultPackage";
    m.Version = "7";
    auto a = m.AddFile({"Game_0011.bytes", 5, Sha256::Of("hello"), Crc32("hello")});
    // A file of zero bytes is a legal entry and has to survive the round trip like the other one.
    auto b = m.AddFile({"Start_22.scene", 0, Sha256::Of(""), 0});
    m.AddAsset("Assets/HotFix/Code/Android/Game.bytes", a);
    // The space is deliberate: fields in the text are parted by tabs, so a location may contain
    // spaces, although a file name may not.
    m.AddAsset("Assets/Scenes/Start Up.scene", b);
    return m;
}

}  // namespace

TEST(PackageManifest, SignedTextRoundTrips) {
    std::string text = Sample().Serialize(K().pair.PrivatePem);
    PackageManifest m = PackageManifest::Parse(text, K().pair.PublicPem);
    EXPECT_EQ(m.PackageName, "DefaultPackage");
    EXPECT_EQ(m.Version, "7");
    ASSERT_EQ(m.Files.size(), 2u);
    EXPECT_EQ(m.Files[0].Name, "Game_0011.bytes");
    EXPECT_EQ(m.Files[0].Size, 5);
    EXPECT_EQ(m.Files[0].Sha, Sha256::Of("hello"));
    EXPECT_EQ(Crc32Text(m.Files[0].Crc), Crc32Text(Crc32("hello")));
    ASSERT_NE(m.FindByLocation("Assets/Scenes/Start Up.scene"), nullptr);
    EXPECT_EQ(m.FindByLocation("Assets/Scenes/Start Up.scene")->Name, "Start_22.scene");
    // Locations are matched by exact case, so the lower-case spelling finds nothing.
    EXPECT_EQ(m.FindByLocation("assets/scenes/start up.scene"), nullptr);
    EXPECT_EQ(m.FileIndexOf("nowhere"), -1);
}

TEST(PackageManifest, RefusesWhatItCannotTrust) {
    const std::string good = Sample().Serialize(K().pair.PrivatePem);
    // Only the first occurrence is replaced. If `from` is not in the text, find gives npos and
    // std::string::replace throws std::out_of_range, so an outdated search string fails the test
    // instead of quietly testing an unchanged manifest.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // A tampered body keeps its old signature; a re-signed body is what an attacker with
    // the key could make, to check the name rules on their own.
    auto resigned = [&](const std::string& from, const std::string& to) {
        std::string t = replaced(from, to);
        // The signed body is everything before the last "signature" field name, including the
        // newline that ends the line above it. Searching from the end keeps this right when the
        // edit itself inserts lines, as the "lines after" case does.
        std::string body = t.substr(0, t.rfind("signature\t"));
        std::string sig = Signature::Sign(body, K().pair.PrivatePem);
        return body + "signature\t" + HexOf(sig) + "\n";
    };
    // `text` and `key` go to Parse, and `reason` must occur in the exception's message. That way a
    // case cannot pass by being refused for something else.
    struct Case {
        const char* what;
        std::string text;
        std::string key;
        const char* reason;
    };
    const std::string pub = K().pair.PublicPem;
    // Cases built with `replaced` must stop at the signature, while those built with `resigned`
    // get past it and reach the later checks. For the changed signature, size() - 2 is the last
    // hex digit before the newline: a '0' becomes '1' and anything else becomes '0', so the digit
    // is sure to differ. For the bad hash, "zz" lands in front of the digest, spoiling both its
    // length and its digits.
    const Case cases[] = {
        {"empty", "", pub, "not a package manifest"},
        {"cut in the middle", good.substr(0, good.size() / 2), pub, "signature"},
        {"cut in the signature line", good.substr(0, good.size() - 10), pub, "cut off"},
        {"missing final newline", good.substr(0, good.size() - 1), pub, "cut off"},
        {"body changed", replaced("\t5\t", "\t6\t"), pub, "does not verify"},
        {"signature changed",
         good.substr(0, good.size() - 2) + (good[good.size() - 2] == '0' ? "1\n" : "0\n"), pub,
         "does not verify"},
        {"another key", good, K().other.PublicPem, "does not verify"},
        {"no key", good, "", "public key is missing"},
        {"parent folder", resigned("Game_0011.bytes", "../x"), pub, "not a plain file name"},
        {"absolute", resigned("Game_0011.bytes", "/etc/x"), pub, "not a plain file name"},
        {"sub-folder", resigned("Game_0011.bytes", "a/b"), pub, "not a plain file name"},
        {"hidden", resigned("Game_0011.bytes", ".x"), pub, "not a plain file name"},
        {"duplicate name", resigned("Start_22.scene", "Game_0011.bytes"), pub, "listed twice"},
        {"file count too high", resigned("files\t2", "files\t3"), pub, "not a file line"},
        {"index out of range", resigned("scene\t1\n", "scene\t9\n"), pub, "malformed"},
        {"bad hash", resigned("\t5\t", "\t5\tzz"), pub, "malformed"},
        {"lines after", resigned("\nsignature", "\nextra\t1\nsignature"), pub, "after its assets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            PackageManifest::Parse(c.text, c.key);
            // This is reached only when Parse returns normally. An exception of a type other than
            // ManifestError is not caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the common prefix.
            EXPECT_EQ(std::string(e.what()).rfind("The manifest is refused: ", 0), 0u) << e.what();
        }
    }
}

TEST(PackageManifest, OnlyPlainNamesPass) {
    const std::pair<const char*, bool> cases[] = {
        {"Game_00ff.bytes", true},
        {"a-b.c_d", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"/x", false},
        {"a/b", false},
        {"a\\b", false},
        {".hidden", false},
        {"a b", false},
        {"a\tb", false},
        {"é", false},
        {"x:y", false},
    };
    // The name is printed in quotes so that empty names and names with blanks can be recognised in
    // a failure.
    for (auto [name, ok] : cases) EXPECT_EQ(IsPlainFileName(name), ok) << "'" << name << "'";
    // The two lengths pin the limit from both sides: 200 characters pass and 201 do not.
    EXPECT_FALSE(IsPlainFileName(std::string(201, 'a')));
    EXPECT_TRUE(IsPlainFileName(std::string(200, 'a')));
    EXPECT_FALSE(IsPlainVersion(std::string(65, '1')));
}

TEST(PackageManifest, BuildingRefusesConflicts) {
    PackageManifest m;
    auto i = m.AddFile({"a.bytes", 1, Sha256::Of("a"), 0});
    // Adding an identical entry returns the existing index, so several assets can point to one
    // file. The next line keeps the name but changes the hash, which is a conflict and throws.
    EXPECT_EQ(m.AddFile({"a.bytes", 1, Sha256::Of("a"), 0}), i) << "same file is shared";
    EXPECT_THROW(m.AddFile({"a.bytes", 1, Sha256::Of("b"), 0}), ManifestError);
    EXPECT_THROW(m.AddFile({"../a", 1, Sha256::Of("a"), 0}), ManifestError);
    m.AddAsset("A", i);
    EXPECT_THROW(m.AddAsset("A", i), ManifestError);
    // Only index 0 exists at this point, so 5 points to no file.
    EXPECT_THROW(m.AddAsset("B", 5), ManifestError);
}

TEST(PackageManifest, TheSequenceTravelsAsARecordOlderReadersTakeForAnAsset) {
    PackageManifest m = Sample();
    m.Sequence = 42;
    // The expected count is 3 for two assets, because the sequence record is counted too. It comes
    // first, and its third field is file index 0, so it has the shape of an ordinary asset line.
    std::string text = m.Serialize(K().pair.PrivatePem);
    // The same line shapes as before the sequence: a count, then asset lines of 3 fields.
    EXPECT_NE(text.find("\nassets\t3\nasset\t/sequence/42\t0\nasset\tAssets/"), std::string::npos)
        << text;
    PackageManifest read = PackageManifest::Parse(text, K().pair.PublicPem);
    EXPECT_EQ(read.Sequence, 42u);
    EXPECT_EQ(read.Assets().size(), 2u) << "the record is not an asset";
    EXPECT_EQ(read.FileIndexOf("/sequence/42"), -1);
    // Sample() has no sequence while `read` has 42, so SameContent must leave the sequence out of
    // its comparison.
    EXPECT_TRUE(read.SameContent(Sample()));
    EXPECT_EQ(PackageManifest(read).Sequence, 42u) << "copies keep it";

    // Without a sequence the text is the format written before it; it reads as 0.
    std::string legacy = Sample().Serialize(K().pair.PrivatePem);
    EXPECT_EQ(legacy.find("/sequence/"), std::string::npos);
    EXPECT_EQ(PackageManifest::Parse(legacy, K().pair.PublicPem).Sequence, 0u);

    // Puts extra records in front of the legacy asset lines and signs the result again. The count
    // line is swapped for one that includes them: one record turns "assets 2" into "assets 3".
    // Each record must end in a newline, because the newlines are what is counted.
    auto resignedWith = [&](const std::string& records) {
        std::string body = legacy.substr(0, legacy.rfind("signature\t"));
        // The + 1 steps past the newline that was matched, so `at` is the start of the count line
        // and `end` the start of the first asset line.
        std::size_t at = body.find("\nassets\t") + 1;
        std::size_t end = body.find('\n', at) + 1;
        int extra = static_cast<int>(std::count(records.begin(), records.end(), '\n'));
        body.replace(at, end - at, "assets\t" + std::to_string(2 + extra) + "\n" + records);
        return body + "signature\t" + HexOf(Signature::Sign(body, K().pair.PrivatePem)) + "\n";
    };
    EXPECT_EQ(PackageManifest::Parse(resignedWith("asset\t/later-record/x\t1\n"),
                                     K().pair.PublicPem)
                  .Assets()
                  .size(),
              2u)
        << "other records are reserved and skipped";
    // All of these carry a valid signature and a matching count, so only the record itself can
    // cause the refusal.
    const std::pair<const char*, std::string> refused[] = {
        {"not a number", "asset\t/sequence/x\t0\n"},
        {"zero", "asset\t/sequence/0\t0\n"},
        {"twice", "asset\t/sequence/3\t0\nasset\t/sequence/4\t0\n"},
        {"a file index out of range", "asset\t/sequence/3\t9\n"},
    };
    for (const auto& [what, records] : refused) {
        SCOPED_TRACE(what);
        EXPECT_THROW(PackageManifest::Parse(resignedWith(records), K().pair.PublicPem),
                     ManifestError);
    }
    PackageManifest reserved = Sample();
    // AddAsset must refuse such a location, since written out it would read back as a sequence
    // record and not as an asset.
    EXPECT_THROW(reserved.AddAsset("/sequence/1", 0), ManifestError);
    PackageManifest empty;
    empty.PackageName = "DefaultPackage";
    empty.Version = "1";
    empty.Sequence = 1;
    // The sequence record has to name a file index, and a manifest without files has none to
    // offer.
    EXPECT_THROW(empty.Serialize(K().pair.PrivatePem), ManifestError);
}
