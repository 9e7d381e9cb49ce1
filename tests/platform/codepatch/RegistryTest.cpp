// The registry's inline test against every table change: a later patch replaces the whole
// table, a failed or empty load keeps it, Clear empties it; and the bridge-list marker.
#include <gtest/gtest.h>

#include "PatchFixture.h"
#include "tarnwick/platform/codepatch/BridgeListMarker.h"

using namespace Platform::CodePatch;

using RegistryTest = PatchFixture;

namespace {

// The numbers 0..300 that the registry reports as replaced.
std::vector<int> Replaced() {
    std::vector<int> numbers;
    for (int n = 0; n <= 300; ++n)
        if (PatchRegistry::IsPatched(n)) numbers.push_back(n);
    return numbers;
}

class Listed : public BridgeListMarker {};
class NotListed {};

}  // namespace

TEST_F(RegistryTest, IsPatchedFollowsEveryChangeOfTheTable) {
    PatchLoader::Load("return { [3] = function() end, [40] = function() end }", true);
    EXPECT_EQ(Replaced(), (std::vector<int>{3, 40}));
    PatchLoader::Load("return { [200] = function() end }", true);
    EXPECT_EQ(Replaced(), std::vector<int>{200});  // nothing of the earlier patch stays
    EXPECT_EQ(LoadError("return { [7] = 'x' }").empty(), false);
    PatchLoader::Load("  \n", true);
    EXPECT_EQ(Replaced(), std::vector<int>{200});  // a failed and an empty load keep it
    EXPECT_FALSE(PatchRegistry::IsPatched(-1));
    EXPECT_FALSE(PatchRegistry::IsPatched(201));
    PatchRegistry::Clear();
    EXPECT_TRUE(Replaced().empty());
    EXPECT_EQ(PatchRegistry::Length(), 0);
}

TEST_F(RegistryTest, TheMarkerTellsBridgeListsApart) {
    static_assert(IsBridgeList<Listed>);
    static_assert(!IsBridgeList<NotListed>);
    static_assert(sizeof(Listed) == 1);  // the marker adds nothing
}
