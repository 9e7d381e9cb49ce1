#include "tarnwick/launcher/services/GameConfig.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Json.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {
namespace {

using Platform::Engine::Json;
using Platform::Engine::Resources;

// The values before the resources are read, in declaration order.
struct Values {
    BuildTarget gameBuildTarget = static_cast<BuildTarget>(0);
    std::int32_t repoVersion = 0;
    bool isOnlineABMode = false;
    bool isEnableHotUpdate = true;
    std::string serverUrl;
    bool isCodeHotfixed = false;
    std::optional<Version> serverVersion;
    // Neither bundle field is read from a resource; both keep these values until a setter is
    // called. With 11, DisplayVersionNumber starts with "V 1.1".
    std::int32_t bundleVersion = 11;
    std::string playerSettingBundleVersion = "1.1";
};

// Runs from NotLoaded through Loading to Loaded or Failed; only ResetForTests leads back.
enum class LoadState { NotLoaded, Loading, Loaded, Failed };

struct Store {
    Values values;
    LoadState state = LoadState::NotLoaded;
    // The error of the failed first load, kept with its message so that later touches can report
    // the original cause.
    std::exception_ptr firstError;
    std::string firstMessage;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Reads one configuration resource as a record; missing or empty is a null reference.
template <class R>
R ReadResource(const char* path) {
    auto asset = Resources::LoadText(path);
    if (!asset)
        throw Tarnwick::Core::NullReferenceError(std::string("Configuration resource ") + path +
                                                 " is missing.");
    auto record = Json::FromJson<R>(asset->Text());
    if (!record)
        throw Tarnwick::Core::NullReferenceError(std::string("Configuration resource ") + path +
                                                 " is empty.");
    return std::move(*record);
}

// Writes straight into v with no rollback: if the second resource fails, the target and server
// address from the first are already stored.
void ReadResources(Values& v) {
    auto target = ReadResource<GameConfig::BuildTargetCfg>("Config/BuildTarget");
    v.gameBuildTarget = ParseBuildTarget(target.BuildTarget);
    // An absent or empty address keeps the current one, so a reload does not erase an address
    // given to SetServerUrl.
    if (target.ServerUrl && !target.ServerUrl->empty()) v.serverUrl = *target.ServerUrl;

    auto game = ReadResource<GameConfig::GameCfg>("Config/GameConfig");
    v.repoVersion = game.RepoVersion;
    // The switches are numbers in the resource: 1 or more is on, 0 and negative values are off.
    v.isEnableHotUpdate = game.HotUpdate > 0;
    v.isOnlineABMode = game.OnlineAB > 0;
}

// An exception_ptr cannot be inspected directly, so the error is rethrown and caught again to
// reach its text.
std::string MessageOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

// The first touch loads; a failed first load makes every later touch fail for good. (A
// function-local static initialiser would be retried after a throw, which is why the state
// is kept by hand.)
Values& Touch() {
    Store& s = TheStore();
    switch (s.state) {
        case LoadState::Loaded:
        case LoadState::Loading:  // a touch from inside the load itself
            // During a load this hands out the values as filled so far, which may still be
            // defaults, instead of starting a second load.
            return s.values;
        case LoadState::Failed:
            try {
                // Rethrowing makes the original error the current one, which throw_with_nested
                // then attaches to the new error as its cause.
                std::rethrow_exception(s.firstError);
            } catch (...) {
                std::throw_with_nested(
                    Tarnwick::Core::TypeInitializationError("GameCode.GameConfig", s.firstMessage));
            }
        case LoadState::NotLoaded:
            break;
    }
    // Must be set before the read, or a touch from inside the load would recurse into another
    // load.
    s.state = LoadState::Loading;
    try {
        ReadResources(s.values);
    } catch (...) {
        s.state = LoadState::Failed;
        s.firstError = std::current_exception();
        s.firstMessage = MessageOf(s.firstError);
        // The caller that triggered the load gets the original error; later touches get the
        // wrapped form.
        throw;
    }
    s.state = LoadState::Loaded;
    return s.values;
}

}  // namespace

BuildTarget GameConfig::GameBuildTarget() {
    return Touch().gameBuildTarget;
}
void GameConfig::SetGameBuildTarget(BuildTarget value) {
    Touch().gameBuildTarget = value;
}
std::int32_t GameConfig::RepoVersion() {
    return Touch().repoVersion;
}
void GameConfig::SetRepoVersion(std::int32_t value) {
    Touch().repoVersion = value;
}
bool GameConfig::IsOnlineABMode() {
    return Touch().isOnlineABMode;
}
void GameConfig::SetIsOnlineABMode(bool value) {
    Touch().isOnlineABMode = value;
}
bool GameConfig::IsEnableHotUpdate() {
    return Touch().isEnableHotUpdate;
}
void GameConfig::SetIsEnableHotUpdate(bool value) {
    Touch().isEnableHotUpdate = value;
}
std::string GameConfig::ServerUrl() {
    return Touch().serverUrl;
}
void GameConfig::SetServerUrl(std::string value) {
    Touch().serverUrl = std::move(value);
}
bool GameConfig::IsCodeHotfixed() {
    return Touch().isCodeHotfixed;
}
void GameConfig::SetIsCodeHotfixed(bool value) {
    Touch().isCodeHotfixed = value;
}
std::optional<Version> GameConfig::ServerVersion() {
    // Returns a copy, so a change to the result reaches the store only through SetServerVersion.
    return Touch().serverVersion;
}
void GameConfig::SetServerVersion(std::optional<Version> value) {
    Touch().serverVersion = std::move(value);
}
std::int32_t GameConfig::BundleVersion() {
    return Touch().bundleVersion;
}
void GameConfig::SetBundleVersion(std::int32_t value) {
    Touch().bundleVersion = value;
}
std::string GameConfig::PlayerSettingBundleVersion() {
    return Touch().playerSettingBundleVersion;
}
void GameConfig::SetPlayerSettingBundleVersion(std::string value) {
    Touch().playerSettingBundleVersion = std::move(value);
}

void GameConfig::LoadConfig() {
    if (auto patch = PatchHook::Find<"GameCode-GameConfig-LoadConfig0">())
        return patch->InvokeStatic<void>();
    // Touch runs first, so a call on an unloaded store reads the resources twice. An error in this
    // outer read is passed to the caller but leaves the state at Loaded, and later touches still
    // work.
    ReadResources(Touch());
}

bool GameConfig::IsGooglePlayTarget() {
    if (auto patch = PatchHook::Find<"GameCode-GameConfig-get_IsGooglePlayTarget0">())
        return patch->InvokeStatic<bool>();
    return Touch().gameBuildTarget == BuildTarget::GOOGLE_ANDROID;
}

bool GameConfig::IsEnableAds() {
    if (auto patch = PatchHook::Find<"GameCode-GameConfig-get_IsEnableAds0">())
        return patch->InvokeStatic<bool>();
    BuildTarget t = Touch().gameBuildTarget;
    return t == BuildTarget::GOOGLE_ANDROID || t == BuildTarget::APPLE_IOS;
}

std::string GameConfig::DisplayVersionNumber() {
    if (auto patch = PatchHook::Find<"GameCode-GameConfig-get_DisplayVersionNumber0">())
        return patch->InvokeStatic<std::string>();
    const Values& v = Touch();
    std::string bundle = std::to_string(v.bundleVersion);
    // The major number is the first digit, the minor number the digits after it.
    if (bundle.size() < 2 || bundle.front() == '-')
        throw Tarnwick::Core::Error("BundleVersion needs at least two digits: " + bundle);
    // Splits the decimal text after its first digit: 11 gives 1 and 1, 123 gives 1 and 23, and 105
    // gives 1 and 5, because stoi drops the leading zero.
    int major = bundle.front() - '0';
    int minor = std::stoi(bundle.substr(1));
    std::string label = fmt::format("V {0}.{1}.{2}", major, minor, v.repoVersion);
    // Adds G or A for the store targets and D for both debug ones; a target without a name adds
    // the first character of its number. For bundle 11, repo version 57 and GOOGLE_ANDROID the
    // label is "V 1.1.57G", and with patch version 3 and a code hot fix it becomes "V 1.1.57G3F".
    label += ToString(v.gameBuildTarget).front();
    if (v.serverVersion) label += std::to_string(v.serverVersion->PatchVersion);
    if (v.isCodeHotfixed) label += 'F';
    return label;
}

void GameConfig::ResetForTests() {
    // Replaces values, state and stored error in one step, so the next touch loads again even
    // after a failed load.
    TheStore() = Store{};
}

}  // namespace GameCode
