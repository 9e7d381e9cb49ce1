// The launcher's hooked operations: each one's fixed number (what its hook asks the patch
// registry about) and its key (what a patch may name it by instead). One table for the build;
// the hooks look their numbers up here at compile time, and the code-patch state hands the
// keys to the patch loader.
//
// Key: the namespace (when the class has one), the enclosing classes, the class and the
// operation's name joined by "-", then the overload index, which tells apart operations of
// one name in one class in declaration order (0 when the name occurs once). Property
// accessors are named "get_" or "set_" and the property's name; indexers "get_Item".
//
// Numbers are unique, fixed for a build and lie in 0..MaxNumber. A patch is made for one
// build's numbers and keys. The free numbers 99, 104 and 109 follow the three code-loading
// operations that start a body: the bodies themselves carry no hook.
//
// What carries no hook (and so has no entry): constructors and static initialisers; values
// that are only stored and read back (AnalyticsHelper's readiness, AssetPackageHelper's
// IsInited and DefaultPackage, Patcher's Fsm, Event and ConfirmCtrl, the dialog's view
// reference, CustomInputModule's onClick, and GameConfig's fields, which are getter and
// setter pairs around the first-touch load); anonymous callbacks (the dialog's button
// actions with the private helpers that build and run them, the analytics continuation, the
// download's completion test and callbacks' wrappers); the bodies of asynchronous operations
// (the operation that starts a body carries the hook) and private helpers that are part of a
// hooked operation's body; VersionHelper's request text and signature, which are a format and
// a digest (its scramble rule is its own operation and carries the hook); SkipSplashLogo; the
// bridge list; the base-call proxies and the code-patch glue; operations for tests only.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace GameCode {

// One hooked operation.
struct PatchOperation {
    int Number;
    std::string_view Key;
};

class PatchOperations {
public:
    static constexpr int MaxNumber = 160;

    PatchOperations() = delete;

    // Every hooked operation, in number order.
    static constexpr std::array<PatchOperation, 108> Table{{
        {0, "GameQueryServices-Query0"},

        {1, "GameCode-AnalyticsHelper-Init0"},
        {2, "GameCode-AnalyticsHelper-SetUserId0"},
        {3, "GameCode-AnalyticsHelper-LogEvent0"},

        {4, "GameCode-AssetPackageHelper-InitAsync0"},
        {5, "GameCode-AssetPackageHelper-UpdateManifest0"},
        {6, "GameCode-AssetPackageHelper-InitializeOfflinePackage0"},
        {7, "GameCode-AssetPackageHelper-InitializeOnlinePackage0"},

        {8, "GameCode-AssetPackageHelper-RemoteServices-GetRemoteMainURL0"},
        {9, "GameCode-AssetPackageHelper-RemoteServices-GetRemoteFallbackURL0"},

        {10, "GameCode-AssetPackageHelper-GameQueryServices-Query0"},

        {11, "GameCode-BuildinFileHelper-Init0"},
        {12, "GameCode-BuildinFileHelper-FileExists0"},

        {13, "GameCode-GameConfig-LoadConfig0"},
        {14, "GameCode-GameConfig-get_IsGooglePlayTarget0"},
        {15, "GameCode-GameConfig-get_IsEnableAds0"},
        {16, "GameCode-GameConfig-get_DisplayVersionNumber0"},

        {17, "GameCode-LangHelper-GetLangIndex0"},

        {20, "GameCode-PlatformHelper-GetPlatformString0"},

        {21, "GameCode-VersionHelper-GetVersion0"},
        {22, "GameCode-VersionHelper-IsNeedUpdateApk0"},
        {25, "GameCode-VersionHelper-Scramble0"},

        {30, "GameCode-Patcher-ClaimInstance0"},
        {31, "GameCode-Patcher-OnEnabled0"},
        {32, "GameCode-Patcher-OnDisabled0"},
        {33, "GameCode-Patcher-OnFirstFrame0"},
        {34, "GameCode-Patcher-OnFrame0"},
        {35, "GameCode-Patcher-GetUIText0"},
        {36, "GameCode-Patcher-OnGetVersionFail0"},
        {37, "GameCode-Patcher-OnForceUpdateApk0"},
        {38, "GameCode-Patcher-OnResourceFail0"},
        {39, "GameCode-Patcher-OnUpdateManifestFail0"},
        {40, "GameCode-Patcher-OnBeginDownload0"},
        {41, "GameCode-Patcher-OnDownloadProgress0"},
        {42, "GameCode-Patcher-OnDownloadFail0"},
        {43, "GameCode-Patcher-OnEndDownload0"},

        {50, "GameCode-PatcherConfirmCtrl-Show0"},
        {51, "GameCode-PatcherConfirmCtrl-Hide0"},
        {52, "GameCode-PatcherConfirmCtrl-OnBtnLeft0"},
        {53, "GameCode-PatcherConfirmCtrl-OnBtnRight0"},

        {54, "GameCode-PatcherLangTextRes-Init0"},
        {55, "GameCode-PatcherLangTextRes-LoadText0"},
        {56, "GameCode-PatcherLangTextRes-get_Item0"},
        {57, "GameCode-PatcherLangTextRes-get_Item1"},
        {58, "GameCode-PatcherLangTextRes-IsValid0"},

        {59, "GameCode-PatcherLangTextRes-Section-get_Item0"},

        {60, "GameCode-CustomInputModule-get_inputMode0"},
        {61, "GameCode-CustomInputModule-get_forceModuleActive0"},
        {62, "GameCode-CustomInputModule-set_forceModuleActive0"},
        {63, "GameCode-CustomInputModule-get_allowActivationOnMobileDevice0"},
        {64, "GameCode-CustomInputModule-set_allowActivationOnMobileDevice0"},
        {65, "GameCode-CustomInputModule-get_inputActionsPerSecond0"},
        {66, "GameCode-CustomInputModule-set_inputActionsPerSecond0"},
        {67, "GameCode-CustomInputModule-get_repeatDelay0"},
        {68, "GameCode-CustomInputModule-set_repeatDelay0"},
        {69, "GameCode-CustomInputModule-get_horizontalAxis0"},
        {70, "GameCode-CustomInputModule-set_horizontalAxis0"},
        {71, "GameCode-CustomInputModule-get_verticalAxis0"},
        {72, "GameCode-CustomInputModule-set_verticalAxis0"},
        {73, "GameCode-CustomInputModule-get_submitButton0"},
        {74, "GameCode-CustomInputModule-set_submitButton0"},
        {75, "GameCode-CustomInputModule-get_cancelButton0"},
        {76, "GameCode-CustomInputModule-set_cancelButton0"},
        {77, "GameCode-CustomInputModule-UpdateModule0"},
        {78, "GameCode-CustomInputModule-ShouldActivateModule0"},
        {79, "GameCode-CustomInputModule-ActivateModule0"},
        {80, "GameCode-CustomInputModule-DeactivateModule0"},
        {81, "GameCode-CustomInputModule-Process0"},
        {82, "GameCode-CustomInputModule-ProcessTouchEvents0"},
        {83, "GameCode-CustomInputModule-ProcessTouchPress0"},
        {84, "GameCode-CustomInputModule-ProcessMouseEvent0"},
        {85, "GameCode-CustomInputModule-ProcessMouseEvent1"},
        {86, "GameCode-CustomInputModule-ProcessMousePress0"},
        {87, "GameCode-CustomInputModule-ReleaseMouse0"},
        {88, "GameCode-CustomInputModule-SendUpdateEventToSelectedObject0"},
        {89, "GameCode-CustomInputModule-SendMoveEventToSelectedObject0"},
        {90, "GameCode-CustomInputModule-SendSubmitEventToSelectedObject0"},
        {91, "GameCode-CustomInputModule-GetRawMoveVector0"},
        {92, "GameCode-CustomInputModule-ShouldIgnoreEventsOnNoFocus0"},
        {93, "GameCode-CustomInputModule-GetCurrentFocusedObject0"},

        {97, "GameCode-PatcherLoadAOTMetaState-Enter0"},
        {98, "GameCode-PatcherLoadAOTMetaState-LoadAOTMeta0"},
        {100, "GameCode-PatcherLoadAOTMetaState-LocateAotMeta0"},

        {102, "GameCode-PatcherLoadGameDllState-Enter0"},
        {103, "GameCode-PatcherLoadGameDllState-LoadGameDll0"},
        {105, "GameCode-PatcherLoadGameDllState-LocateDll0"},

        {107, "GameCode-PatcherLoadHotFixDllState-Enter0"},
        {108, "GameCode-PatcherLoadHotFixDllState-LoadHotFixDll0"},
        {110, "GameCode-PatcherLoadHotFixDllState-LocateDll0"},

        {112, "GameCode-PatcherDownloadState-Enter0"},
        {113, "GameCode-PatcherDownloadState-Download0"},
        {114, "GameCode-PatcherDownloadState-StartLimitMaxProgress0"},
        {115, "GameCode-PatcherDownloadState-OnDownloadProgress0"},
        {116, "GameCode-PatcherDownloadState-OnDownloadError0"},

        {117, "GameCode-PatcherFinishState-Enter0"},
        {118, "GameCode-PatcherFinishState-LoadScene0"},
        {119, "GameCode-PatcherFinishState-LocateScene0"},

        {120, "GameCode-PatcherGetVersionState-Enter0"},
        {121, "GameCode-PatcherGetVersionState-GetVersion0"},

        {122, "GameCode-PatcherInitState-Enter0"},
        {123, "GameCode-PatcherInitState-InitAsync0"},

        {124, "GameCode-PatcherSimulateDownloadState-Enter0"},
        {125, "GameCode-PatcherSimulateDownloadState-Download0"},

        {126, "GameCode-PatcherUpdateManifestState-Enter0"},
        {127, "GameCode-PatcherUpdateManifestState-UpdateManifest0"},

        {128, "GameCode-PatcherVersionReadyState-Enter0"},
        {129, "GameCode-PatcherVersionReadyState-InitAsync0"},

        {130, "GameCode-PatcherWaitChoiceState-Enter0"},
    }};

    // The number of `key`; a key that is not in the table does not compile.
    static consteval int Of(std::string_view key) {
        for (const PatchOperation& op : Table)
            if (op.Key == key) return op.Number;
        throw "not a hooked operation of this build";
    }

    // The number of `key`, or none.
    static std::optional<int> Find(std::string_view key);
    // The key of `number`, or none.
    static std::optional<std::string_view> KeyOf(int number);
    // The table in the form the patch loader takes (PatchLoader::SetOperationKeys).
    static std::map<std::string, int> Keys();
};

}  // namespace GameCode
