// Application services: the data folder, quitting, opening a web address, background
// running and the target frame rate, and the system language.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace Platform::Engine {

enum class SystemLanguage { Chinese, ChineseTraditional, ChineseSimplified, English, Other };

class Application {
public:
    // The folder for files the application writes (default: $TARNWICK_DATA, else
    // ~/.local/share/tarnwick). Created on first use.
    static void SetPersistentDataPath(const std::filesystem::path& path);
    static std::filesystem::path PersistentDataPath();

    // Asks the application to quit; the main program ends its frame loop.
    static void Quit();
    static bool IsQuitRequested();

    // Opens an http or https address with the system's handler, without a shell. Other
    // schemes are refused (returns false). A handler for tests replaces the system's.
    static bool OpenURL(const std::string& url);
    static void SetOpenURLHandler(std::function<void(const std::string&)> handler);

    static void SetRunInBackground(bool on);
    static bool RunInBackground();
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();

    // The system language, from the process locale (LC_ALL, LC_MESSAGES, LANG); a test can
    // set it.
    static SystemLanguage GetSystemLanguage();
    static void SetSystemLanguage(SystemLanguage language);
    static void ClearSystemLanguageOverride();

    // Back to defaults (tests).
    static void Reset();
};

}  // namespace Platform::Engine
