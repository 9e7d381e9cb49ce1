#include "tarnwick/launcher/flow/PatchGlue.h"

#include <algorithm>
#include <type_traits>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "tarnwick/launcher/flow/PatcherDownloadState.h"
#include "tarnwick/launcher/flow/PatcherFinishState.h"
#include "tarnwick/launcher/flow/PatcherGetVersionState.h"
#include "tarnwick/launcher/flow/PatcherInitState.h"
#include "tarnwick/launcher/flow/PatcherLoadAOTMetaState.h"
#include "tarnwick/launcher/flow/PatcherLoadGameDllState.h"
#include "tarnwick/launcher/flow/PatcherLoadHotFixDllState.h"
#include "tarnwick/launcher/flow/PatcherSimulateDownloadState.h"
#include "tarnwick/launcher/flow/PatcherUpdateManifestState.h"
#include "tarnwick/launcher/flow/PatcherVersionReadyState.h"
#include "tarnwick/launcher/flow/PatcherWaitChoiceState.h"
#include "tarnwick/launcher/services/PatchOperations.h"
#include "tarnwick/launcher/ui/CustomInputModule.h"

namespace GameCode {

namespace {

using Platform::CodePatch::PatchError;
using Platform::CodePatch::PatchHost;
using Platform::CodePatch::Value;
using Platform::CodePatch::Values;
using Tarnwick::Core::Type;

// The live object that the first argument names, found among the objects that can be live
// without ever touching the handle's pointer: a state must be the launcher machine's current
// state, a behaviour a component of a live scene object.
template <class T>
T* LiveObject(const Values& args, const std::string& function) {
    const std::string& name = Type::Of<T>().FullName();
    if (args.empty() || args[0].GetKind() != Value::Kind::Object ||
        args[0].AsObject().TypeName != name)
        throw PatchError("host function '" + function + "' needs a " + name +
                         " as its first argument");
    const void* pointer = args[0].AsObject().Pointer;
    if constexpr (std::is_base_of_v<Tarnwick::Core::IFsmState, T>) {
        if (Patcher::IsExist() && Patcher::I()->Fsm()) {
            auto* state = dynamic_cast<T*>(Patcher::I()->Fsm()->CurState().get());
            if (state && static_cast<const void*>(state) == pointer) return state;
        }
        throw PatchError("host function '" + function + "' was handed a " + name +
                         " that is not the current state of the launcher's machine");
    } else {
        for (Platform::Engine::GameObject* object : Platform::Engine::Engine::Objects())
            for (const auto& component : object->Components()) {
                auto* live = dynamic_cast<T*>(component.get());
                if (live && static_cast<const void*>(live) == pointer) return live;
            }
        throw PatchError("host function '" + function + "' was handed a " + name +
                         " that no longer exists");
    }
}

// Registers proxy `proxy` of class T: `call` runs it on the live object and gives the results.
template <class T, class Call>
void RegisterProxy(std::string_view proxy, Call call) {
    std::string function = PatchGlue::ProxyName(Type::Of<T>(), proxy);
    PatchHost::RegisterFunction(function, [function, call](const Values& args) -> Values {
        return call(*LiveObject<T>(args, function));
    });
}

template <class... States>
void RegisterBaseEnter() {
    (RegisterProxy<States>("BaseEnter",
                           [](States& state) {
                               state.BaseEnter();
                               return Values{};
                           }),
     ...);
}

}  // namespace

std::string PatchGlue::ProxyName(const Type& type, std::string_view proxy) {
    std::string name = type.FullName();
    std::replace(name.begin(), name.end(), '.', '-');
    return name + "-" + std::string(proxy);
}

void PatchGlue::Install() {
    Platform::CodePatch::PatchLoader::SetOperationKeys(PatchOperations::Keys());
    RegisterBaseEnter<PatcherInitState, PatcherGetVersionState, PatcherVersionReadyState,
                      PatcherUpdateManifestState, PatcherLoadHotFixDllState,
                      PatcherLoadAOTMetaState, PatcherLoadGameDllState, PatcherDownloadState,
                      PatcherSimulateDownloadState, PatcherFinishState, PatcherWaitChoiceState>();
    RegisterProxy<Patcher>("BaseClaimInstance",
                           [](Patcher& patcher) { return Values{patcher.BaseClaimInstance()}; });
    RegisterProxy<CustomInputModule>("BaseUpdateModule", [](CustomInputModule& module) {
        module.BaseUpdateModule();
        return Values{};
    });
    RegisterProxy<CustomInputModule>("BaseShouldActivateModule", [](CustomInputModule& module) {
        return Values{module.BaseShouldActivateModule()};
    });
    RegisterProxy<CustomInputModule>("BaseActivateModule", [](CustomInputModule& module) {
        module.BaseActivateModule();
        return Values{};
    });
    RegisterProxy<CustomInputModule>("BaseDeactivateModule", [](CustomInputModule& module) {
        module.BaseDeactivateModule();
        return Values{};
    });
}

}  // namespace GameCode
