// Manifests: the signed text form round-trips; anything malformed, cut off, tampered with,
// signed by another key or naming a file outside the cache folder is refused.
#include <gtest/gtest.h>

#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/PackageManifest.h"
#include "tarnwick/platform/assets/Signature.h"

using namespace Platform::Assets;

namespace {

struct Keys {
    KeyPair pair = Signature::GenerateKeyPair();
    KeyPair other = Signature::GenerateKeyPair();
};
Keys& K() {
    static Keys k;
    return k;
}

PackageManifest Sample() {
    PackageManifest m;
    m.PackageName = "DefaultPackage";
    m.Version = "7";
    auto a = m.AddFile({"Game_0011.bytes", 5, Sha256::Of("hello"), Crc32("hello")});
    auto b = m.AddFile({"Start_22.scene", 0, Sha256::Of(""), 0});
    m.AddAsset("Assets/HotFix/Code/Android/Game.bytes", a);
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
    EXPECT_EQ(m.FindByLocation("assets/scenes/start up.scene"), nullptr);
    EXPECT_EQ(m.FileIndexOf("nowhere"), -1);
}

TEST(PackageManifest, RefusesWhatItCannotTrust) {
    const std::string good = Sample().Serialize(K().pair.PrivatePem);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // A tampered body keeps its old signature; a re-signed body is what an attacker with
    // the key could make, to check the name rules on their own.
    auto resigned = [&](const std::string& from, const std::string& to) {
        std::string t = replaced(from, to);
        std::string body = t.substr(0, t.rfind("signature\t"));
        std::string sig = Signature::Sign(body, K().pair.PrivatePem);
        return body + "signature\t" + HexOf(sig) + "\n";
    };
    struct Case {
        const char* what;
        std::string text;
        std::string key;
        const char* reason;
    };
    const std::string pub = K().pair.PublicPem;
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
            ADD_FAILURE() << "accepted";
        } catch (const ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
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
    for (auto [name, ok] : cases) EXPECT_EQ(IsPlainFileName(name), ok) << "'" << name << "'";
    EXPECT_FALSE(IsPlainFileName(std::string(201, 'a')));
    EXPECT_TRUE(IsPlainFileName(std::string(200, 'a')));
    EXPECT_FALSE(IsPlainVersion(std::string(65, '1')));
}

TEST(PackageManifest, BuildingRefusesConflicts) {
    PackageManifest m;
    auto i = m.AddFile({"a.bytes", 1, Sha256::Of("a"), 0});
    EXPECT_EQ(m.AddFile({"a.bytes", 1, Sha256::Of("a"), 0}), i) << "same file is shared";
    EXPECT_THROW(m.AddFile({"a.bytes", 1, Sha256::Of("b"), 0}), ManifestError);
    EXPECT_THROW(m.AddFile({"../a", 1, Sha256::Of("a"), 0}), ManifestError);
    m.AddAsset("A", i);
    EXPECT_THROW(m.AddAsset("A", i), ManifestError);
    EXPECT_THROW(m.AddAsset("B", 5), ManifestError);
}
