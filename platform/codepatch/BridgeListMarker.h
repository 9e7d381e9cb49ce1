// The marker of a bridge list: a class that carries it lists, in its private static read-only
// field `bridge`, the callback types and interfaces of which patch code may make instances.
// Nothing reads such a list while the application runs; the application's build derives from
// it, for each listed callback type, an adapter through which a patch function is handed out
// as a callback of that type, and for each listed interface an object implementing it whose
// operations run patch code.
#pragma once

#include <type_traits>

namespace Platform::CodePatch {

// Derive from it (it has no members and no cost) to mark a class as a bridge list.
class BridgeListMarker {
protected:
    BridgeListMarker() = default;
};

// Whether T carries the marker.
template <class T>
inline constexpr bool IsBridgeList = std::is_base_of_v<BridgeListMarker, T>;

}  // namespace Platform::CodePatch
