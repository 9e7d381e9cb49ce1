// The bridge list: the callback types and the one interface of which code inside a code patch
// can make instances, and the adapters derived from it.
//
// `bridge` (private, static, read-only) names the 22 types in this order:
//    1  IEnumerator                                     the enumerator interface
//    2  std::function<std::any()>                       function without arguments, to an object
//    3  std::function<std::any(const std::any&)>        function from an object to an object
//    4  std::function<bool(const std::string&)>         function from a string to a boolean
//    5  std::function<void()>                           callback without arguments
//    6  std::function<void(const std::any&)>            ... with an object
//    7  std::function<void(const std::shared_ptr<EventArgs>&)>  ... with an array of objects
//    8  std::function<void(std::int32_t)>               ... with a 32-bit integer
//    9  std::function<void(std::int64_t)>               ... with a 64-bit integer
//   10  std::function<void(bool)>                       ... with a boolean
//   11  std::function<void(const std::string&)>         ... with a string
//   12  std::function<void(float)>                      ... with a float
//   13  std::function<void(PointerEventData&)>          ... with the pointer-event data
//   14  std::function<void(Scene, LoadSceneMode)>       ... with a scene and its load mode
//   15  std::function<void(Scene)>                      ... with a scene
//   16-21  UIActionOf<std::any>, <std::int32_t>, <bool>, <float>, <std::string>, <std::int64_t>
//                                                       the interface events' own action type
//   22  std::function<int(const std::any&, const std::any&)>  comparison of two objects
// Nothing in the launcher reads the list while it runs. `Types` is the same list for the
// build: each adapter below exists only for a listed type.
//
// Adapters: Adapt<F>(function) hands a patch function out as a callback of listed type F; a
// call converts its arguments and its result as PatchValues says, and an error of the patch
// code reaches the callback's caller. Enumerator(...) makes an IEnumerator whose operations
// run patch functions. Main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tarnwick/platform/codepatch/BridgeListMarker.h"
#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/core/Type.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Scene.h"
#include "tarnwick/platform/input/PointerEventData.h"
#include "tarnwick/launcher/services/IEnumerator.h"
#include "tarnwick/launcher/services/PatchEnumerator.h"
#include "tarnwick/launcher/services/PatchFunction.h"
#include "tarnwick/platform/ui/UIActionOf.h"

namespace GameCode {

template <class... T>
struct TypeList {};

template <class F, class List>
inline constexpr bool kInTypeList = false;
template <class F, class... T>
inline constexpr bool kInTypeList<F, TypeList<T...>> = (std::is_same_v<F, T> || ...);

class HotfixBridge : public Platform::CodePatch::BridgeListMarker {
public:
    using Types =
        TypeList<IEnumerator, std::function<std::any()>, std::function<std::any(const std::any&)>,
                 std::function<bool(const std::string&)>, std::function<void()>,
                 std::function<void(const std::any&)>,
                 std::function<void(const std::shared_ptr<Tarnwick::Core::EventArgs>&)>,
                 std::function<void(std::int32_t)>, std::function<void(std::int64_t)>,
                 std::function<void(bool)>, std::function<void(const std::string&)>,
                 std::function<void(float)>,
                 std::function<void(Platform::Input::PointerEventData&)>,
                 std::function<void(Platform::Engine::Scene, Platform::Engine::LoadSceneMode)>,
                 std::function<void(Platform::Engine::Scene)>, Platform::UI::UIActionOf<std::any>,
                 Platform::UI::UIActionOf<std::int32_t>, Platform::UI::UIActionOf<bool>,
                 Platform::UI::UIActionOf<float>, Platform::UI::UIActionOf<std::string>,
                 Platform::UI::UIActionOf<std::int64_t>,
                 std::function<int(const std::any&, const std::any&)>>;

    // Whether F is on the list.
    template <class F>
    static constexpr bool IsListed = kInTypeList<F, Types>;

    HotfixBridge() = delete;

    // `function` as a callback of listed type F.
    template <class F>
    requires IsListed<F>
    static F Adapt(PatchFunction function) { return Adapter<F>::Make(std::move(function)); }

    // An enumerator whose MoveNext, Current and Reset run the three functions.
    static std::shared_ptr<IEnumerator> Enumerator(PatchFunction moveNext, PatchFunction current,
                                                   PatchFunction reset) {
        static_assert(IsListed<IEnumerator>);
        return std::make_shared<PatchEnumerator>(std::move(moveNext), std::move(current),
                                                 std::move(reset));
    }

private:
    friend struct HotfixBridgeProbe;  // tests read the list

    template <class F>
    struct Adapter;
    template <class R, class... A>
    struct Adapter<std::function<R(A...)>> {
        static std::function<R(A...)> Make(PatchFunction function) {
            return [function = std::move(function)](A... args) -> R {
                return function.Call<R>(args...);
            };
        }
    };
    template <class T>
    struct Adapter<Platform::UI::UIActionOf<T>> {
        static Platform::UI::UIActionOf<T> Make(PatchFunction function) {
            return Platform::UI::UIActionOf<T>::From(
                [function = std::move(function)](T value) { function.Call<void>(value); });
        }
    };

    static const std::vector<Tarnwick::Core::Type> bridge;
};

}  // namespace GameCode
