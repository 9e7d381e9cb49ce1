// The launcher's process-wide configuration: build target, version-service address,
// repository version, the online and hot-update switches, the application build number, the
// version service's answer and whether a code patch has been applied; and the version label.
//
// First touch: the first use of any member (read or write) loads "Config/BuildTarget" and
// "Config/GameConfig" from the application's resources. If that first load fails, its error
// reaches the code that touched first, and from then on every member fails with a
// TypeInitializationError that carries the first error (its message as InnerMessage, the
// error itself as the nested exception); the load is not tried again.
//
// Main thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarnwick/launcher/services/BuildTarget.h"
#include "tarnwick/launcher/services/Version.h"

namespace GameCode {

class GameConfig {
public:
    using BuildTarget = GameCode::BuildTarget;

    // The record read from "Config/BuildTarget".
    struct BuildTargetCfg {
        std::optional<std::string> BuildTarget;  // a BuildTarget name (or its number)
        std::optional<std::string> ServerUrl;

        template <class V>
        friend void JsonFields(BuildTargetCfg& r, V&& field) {
            field("BuildTarget", r.BuildTarget);
            field("ServerUrl", r.ServerUrl);
        }
    };

    // The record read from "Config/GameConfig".
    struct GameCfg {
        std::int32_t RepoVersion = 0;
        std::int32_t HotUpdate = 0;
        std::int32_t OnlineAB = 0;

        template <class V>
        friend void JsonFields(GameCfg& r, V&& field) {
            field("RepoVersion", r.RepoVersion);
            field("HotUpdate", r.HotUpdate);
            field("OnlineAB", r.OnlineAB);
        }
    };

    GameConfig() = delete;

    // ---- values (each read or write first makes sure the configuration is loaded) ----
    // Set from "Config/BuildTarget" at every load.
    static BuildTarget GameBuildTarget();
    static void SetGameBuildTarget(BuildTarget value);
    // Third number of the version label; set from "Config/GameConfig" at every load.
    static std::int32_t RepoVersion();
    static void SetRepoVersion(std::int32_t value);
    // Online (remote host) start of the asset package; OnlineAB > 0 at every load.
    static bool IsOnlineABMode();
    static void SetIsOnlineABMode(bool value);
    // Whether the game's code is registered and loaded; HotUpdate > 0 at every load.
    static bool IsEnableHotUpdate();
    static void SetIsEnableHotUpdate(bool value);
    // Base address of the version service, without a trailing path. A load sets it only when
    // the resource holds a non-empty address.
    static std::string ServerUrl();
    static void SetServerUrl(std::string value);
    // Set once a code patch has been applied.
    static bool IsCodeHotfixed();
    static void SetIsCodeHotfixed(bool value);
    // The version service's answer; none until the version check stores one.
    static std::optional<Version> ServerVersion();
    static void SetServerVersion(std::optional<Version> value);
    // The application's build number (11): first digit major, the rest minor.
    static std::int32_t BundleVersion();
    static void SetBundleVersion(std::int32_t value);
    // The application's version name ("1.1"); not read by the launcher.
    static std::string PlayerSettingBundleVersion();
    static void SetPlayerSettingBundleVersion(std::string value);

    // Reads both resources and sets GameBuildTarget, RepoVersion, IsOnlineABMode,
    // IsEnableHotUpdate and ServerUrl (see above). Runs once at the first touch; calling it
    // again re-reads both resources. Errors: a missing or empty resource is a
    // NullReferenceError, text that is not JSON a JsonError, a BuildTarget that is absent,
    // empty or neither a name nor a number an ArgumentError; fields set before the error keep
    // their new values.
    static void LoadConfig();

    // GameBuildTarget is GOOGLE_ANDROID.
    static bool IsGooglePlayTarget();
    // GameBuildTarget is GOOGLE_ANDROID or APPLE_IOS.
    static bool IsEnableAds();
    // The version label, built from the current values on every read:
    // "V {major}.{minor}.{RepoVersion}" + the build target's first letter (or the first
    // character of its number) + the answer's PatchVersion when there is an answer + "F" when
    // a code patch has been applied. E.g. "V 1.1.0G", "V 1.1.0G7F".
    static std::string DisplayVersionNumber();

    // TESTS ONLY: forgets the loaded values and any failed load, so that the next touch loads
    // again from the initial values. Never call this in the application.
    static void ResetForTests();
};

}  // namespace GameCode
