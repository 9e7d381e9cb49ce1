// Metadata images and their registration: a valid image round-trips and registers, each
// damaged form is refused with its own code, and the list of precompiled libraries.
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <stdexcept>

#include "tarnwick/platform/interp/AotLibraries.h"
#include "tarnwick/platform/interp/InterfaceVersion.h"
#include "tarnwick/platform/interp/MetadataImage.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"

using namespace Platform::Interp;

namespace {

// Metadata images are taken through encoding, decoding and registration, and the result codes are
// compared. Image asks the real encoder for bytes, while Body and Sealed build the same layout by
// hand, so that a malformed body can carry a correct checksum and reach the later checks. The
// registry is static state shared by the tests, so the fixture empties it before and after each
// one; without that, a name left by one test would show up in another's list. The last test needs
// no registry and looks only at the table of precompiled libraries.
class MetadataRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { MetadataRegistry::Clear(); }
    void TearDown() override { MetadataRegistry::Clear(); }
};

std::string Image(const char* library = "Tarnwick.Lib", std::uint32_t version = InterfaceVersion) {
    return MetadataImage::Encode(library, version);
}

// An image with a correct header and checksum around any body, to reach the body's checks.
std::string Sealed(const std::string& body) {
    // Writes the low byte first: le(0x0102, 2) gives the bytes 02 01.
    auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out;
    };
    // The checksum is taken over the body alone, so a change to a header field does not make it
    // stale.
    auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // The fields fall at fixed offsets: magic at 0, format version at 4, flags at 6, body size at
    // 8, checksum at 12, and the body from 16. The single-byte edits in the damage table below
    // rely on these positions.
    return "TWMD" + le(1, 2) + le(0, 2) + le(static_cast<std::uint32_t>(body.size()), 4) +
           le(crc, 4) + body;
}

// Lays out four bytes of version, two of name size, both low byte first, and then the name. The
// size is a separate argument so that it can disagree with the name: size 10 with "abc" gives a
// nine-byte body that claims sixteen.
std::string Body(std::uint32_t version, std::uint16_t nameSize, const std::string& name) {
    std::string body;
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>((version >> (8 * i)) & 0xFF));
    body.push_back(static_cast<char>(nameSize & 0xFF));
    body.push_back(static_cast<char>(nameSize >> 8));
    return body + name;
}

}  // namespace

TEST_F(MetadataRegistryTest, AValidImageRoundTripsAndRegisters) {
    std::string image = Image("Tarnwick.Lib");
    MetadataImage decoded;
    // The span points into the string's own bytes, so the image has to be a named local that stays
    // alive. ASSERT stops the test here on failure, since the decoded fields mean nothing then.
    ASSERT_EQ(
        MetadataImage::Decode(
            std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()), decoded),
        MetadataErrorCode::OK);
    EXPECT_EQ(decoded.Library, "Tarnwick.Lib");
    EXPECT_EQ(decoded.InterfaceVersion, InterfaceVersion);

    // Decoding alone must leave the registry untouched; only Register adds the name.
    EXPECT_FALSE(MetadataRegistry::IsRegistered("Tarnwick.Lib"));
    EXPECT_EQ(MetadataRegistry::Register(image, MetadataMode::SuperSet), MetadataErrorCode::OK);
    EXPECT_TRUE(MetadataRegistry::IsRegistered("Tarnwick.Lib"));
    EXPECT_FALSE(MetadataRegistry::IsRegistered("Platform.Engine"));
}

TEST_F(MetadataRegistryTest, DamagedImagesAreRefusedEachWithItsOwnCode) {
    const std::string good = Image("Platform.Assets");
    // Works on a fresh copy for each call, so one case's damage does not leak into the next. The
    // position must lie inside the image, because the index is not checked.
    auto with = [&](std::size_t at, char byte) {
        std::string s = good;
        s[at] = byte;
        return s;
    };
    struct Case {
        const char* what;
        std::string image;
        MetadataErrorCode code;
    };
    // The codes also pin down which check wins. Ten bytes are less than the sixteen-byte header
    // but still hold the magic, so the image counts as truncated, whereas an empty one counts as a
    // bad format. Changing the last byte alters the name under an old checksum. The XOR with 0x40
    // flips one bit, so that byte differs from the original whatever the checksum is.
    const Case cases[] = {
        {"empty", "", MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"random bytes", "\x13\x99\x07garbage that is no image",
         MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"bad magic", with(0, 'X'), MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"header cut short", good.substr(0, 10), MetadataErrorCode::TRUNCATED_IMAGE},
        {"body cut short", good.substr(0, good.size() - 3), MetadataErrorCode::TRUNCATED_IMAGE},
        {"trailing bytes", good + "x", MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"format version 2", with(4, '\x02'), MetadataErrorCode::UNSUPPORTED_FORMAT_VERSION},
        {"flags set", with(6, '\x01'), MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"a body byte flipped", with(good.size() - 1, 'Z'), MetadataErrorCode::CHECKSUM_MISMATCH},
        {"checksum flipped", with(12, static_cast<char>(good[12] ^ 0x40)),
         MetadataErrorCode::CHECKSUM_MISMATCH},
        {"name size disagrees with the body", Sealed(Body(InterfaceVersion, 10, "abc")),
         MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"body too short for its fields", Sealed("\x01\x00"), MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"name with a path separator", Sealed(Body(InterfaceVersion, 5, "a/b.c")),
         MetadataErrorCode::BAD_IMAGE_FORMAT},
        {"other interface version", Image("Platform.Assets", InterfaceVersion + 1),
         MetadataErrorCode::INTERFACE_VERSION_MISMATCH},
    };
    for (const Case& c : cases) {
        // Comparing names instead of enum values makes a failure readable. One side is a
        // std::string so that the text is compared and not two pointers.
        EXPECT_EQ(ToString(MetadataRegistry::Register(c.image, MetadataMode::SuperSet)),
                  std::string(ToString(c.code)))
            << c.what;
    }
    // A refusal must leave nothing behind, so after the whole table the registry is still empty.
    EXPECT_TRUE(MetadataRegistry::Registered().empty());
    // the test's own sealing is right: a well-formed body under it registers
    EXPECT_EQ(MetadataRegistry::Register(Sealed(Body(InterfaceVersion, 3, "abc")),
                                         MetadataMode::SuperSet),
              MetadataErrorCode::OK);
}

TEST_F(MetadataRegistryTest, ExactModeAcceptsOnlyTheBuildsLibrariesSuperSetModeAcceptsMore) {
    std::string extra = Image("Game.Extra");
    EXPECT_EQ(MetadataRegistry::Register(extra, MetadataMode::Exact),
              MetadataErrorCode::LIBRARY_NOT_IN_BUILD);
    // The refusal in Exact mode must not have stored the name; the same bytes are then accepted in
    // SuperSet mode.
    EXPECT_FALSE(MetadataRegistry::IsRegistered("Game.Extra"));
    EXPECT_EQ(MetadataRegistry::Register(extra, MetadataMode::SuperSet), MetadataErrorCode::OK);
    EXPECT_EQ(MetadataRegistry::Register(Image("Std.Core"), MetadataMode::Exact),
              MetadataErrorCode::OK);
    // The comparison depends on order, but registration order and alphabetical order agree here,
    // so it does not tell which of the two the list follows.
    EXPECT_EQ(MetadataRegistry::Registered(), (std::vector<std::string>{"Game.Extra", "Std.Core"}));
}

TEST_F(MetadataRegistryTest, RegisteringALibraryAgainIsAcceptedAndChangesNothing) {
    EXPECT_EQ(MetadataRegistry::Register(Image("Std.Core"), MetadataMode::SuperSet),
              MetadataErrorCode::OK);
    EXPECT_EQ(MetadataRegistry::Register(Image("Tarnwick.Lib"), MetadataMode::SuperSet),
              MetadataErrorCode::OK);
    // The repeat reports OK and not an error, and the list below still holds two names, not three.
    EXPECT_EQ(MetadataRegistry::Register(Image("Std.Core"), MetadataMode::SuperSet),
              MetadataErrorCode::OK);
    EXPECT_EQ(MetadataRegistry::Registered(),
              (std::vector<std::string>{"Std.Core", "Tarnwick.Lib"}));
}

TEST_F(MetadataRegistryTest, EveryCodeHasAPrintableNameAndOnlyOkIsZero) {
    const std::pair<MetadataErrorCode, const char*> names[] = {
        {MetadataErrorCode::OK, "OK"},
        {MetadataErrorCode::BAD_IMAGE_FORMAT, "BAD_IMAGE_FORMAT"},
        {MetadataErrorCode::TRUNCATED_IMAGE, "TRUNCATED_IMAGE"},
        {MetadataErrorCode::UNSUPPORTED_FORMAT_VERSION, "UNSUPPORTED_FORMAT_VERSION"},
        {MetadataErrorCode::CHECKSUM_MISMATCH, "CHECKSUM_MISMATCH"},
        {MetadataErrorCode::INTERFACE_VERSION_MISMATCH, "INTERFACE_VERSION_MISMATCH"},
        {MetadataErrorCode::LIBRARY_NOT_IN_BUILD, "LIBRARY_NOT_IN_BUILD"},
    };
    for (const auto& [code, name] : names) {
        EXPECT_STREQ(ToString(code), name);
        // Both sides are booleans, so this demands zero for OK and a nonzero number for each other
        // code in the table.
        EXPECT_EQ(static_cast<int>(code) == 0, code == MetadataErrorCode::OK) << name;
    }
    // 99 matches none of the codes listed above and so reaches the fallback text.
    EXPECT_STREQ(ToString(static_cast<MetadataErrorCode>(99)), "UNKNOWN");
}

TEST_F(MetadataRegistryTest, ImagesAreMadeOnlyForValidLibraryNames) {
    for (const char* name : {"", "a b", "lib/evil", "name\n"})
        EXPECT_THROW(MetadataImage::Encode(name, InterfaceVersion), std::invalid_argument) << name;
    // 255 and 256 sit on either side of the length limit. The two-byte size field could hold more,
    // so the limit is a rule about names and not about the field's width.
    EXPECT_THROW(MetadataImage::Encode(std::string(256, 'a'), InterfaceVersion),
                 std::invalid_argument);
    EXPECT_NO_THROW(MetadataImage::Encode(std::string(255, 'a'), InterfaceVersion));
}

TEST(AotLibraries, ElevenDistinctValidNamesWithTheFrameworkFifth) {
    // ASSERT is needed because the next line indexes the table.
    ASSERT_EQ(AotLibraries.size(), 11u);
    EXPECT_EQ(AotLibraries[4].Name, "Tarnwick.Lib");
    // A set drops duplicates, so a final size of 11 proves the names distinct. The views refer to
    // the table's own names, which outlive the set.
    std::set<std::string_view> names;
    for (const AotLibrary& library : AotLibraries) {
        EXPECT_TRUE(MetadataImage::IsValidLibraryName(library.Name)) << library.Name;
        names.insert(library.Name);
    }
    EXPECT_EQ(names.size(), 11u);
}
