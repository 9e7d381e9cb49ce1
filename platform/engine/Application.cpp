/*
 * Keeps process-wide application settings in file-level variables and falls back to the
 * environment where a data folder or language has not been set. One mutex guards the data path,
 * the address handler and the language override, while the quit flag is atomic, so it can be
 * raised and polled without the lock. Frame rate calls go straight to Engine, which holds that
 * value.
 */
#include "tarnwick/platform/engine/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "tarnwick/platform/engine/Engine.h"

extern char** environ;

namespace Platform::Engine {
namespace {
std::mutex g_Mutex;
std::optional<std::filesystem::path> g_DataPath;
std::atomic<bool> g_Quit{false};
std::function<void(const std::string&)> g_OpenHandler;
bool g_Background = false;
std::optional<SystemLanguage> g_Language;

// Matches on a lowercased copy, so "zh_TW.UTF-8" becomes "zh_tw.utf-8" and gives
// ChineseTraditional. A bare "zh" gives Chinese, and "C" gives Other.
SystemLanguage FromLocale(std::string loc) {
    for (auto& c : loc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (loc.rfind("zh", 0) != 0) return loc.rfind("en", 0) == 0 ? SystemLanguage::English : SystemLanguage::Other;
    // Tested before the simplified markers, so a script tag outranks the region: "zh_Hant_CN" is
    // traditional.
    if (loc.find("hant") != std::string::npos || loc.find("_tw") != std::string::npos ||
        loc.find("_hk") != std::string::npos || loc.find("_mo") != std::string::npos)
        return SystemLanguage::ChineseTraditional;
    if (loc.find("hans") != std::string::npos || loc.find("_cn") != std::string::npos ||
        loc.find("_sg") != std::string::npos)
        return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
}
}  // namespace

void Application::SetPersistentDataPath(const std::filesystem::path& path) {
    std::lock_guard lock(g_Mutex);
    g_DataPath = path;
}

std::filesystem::path Application::PersistentDataPath() {
    std::filesystem::path p;
    {
        std::lock_guard lock(g_Mutex);
        // The default is worked out once and kept, so later changes to the environment have no
        // effect.
        if (!g_DataPath) {
            if (const char* env = std::getenv("TARNWICK_DATA")) g_DataPath = env;
            else if (const char* home = std::getenv("HOME"))
                g_DataPath = std::filesystem::path(home) / ".local/share/tarnwick";
            else g_DataPath = std::filesystem::temp_directory_path() / "tarnwick";
        }
        p = *g_DataPath;
    }
    // Runs on every call, outside the lock, and so recreates a folder deleted meanwhile. A failure
    // lands in ec and is not reported: the path is returned either way.
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return p;
}

void Application::Quit() { g_Quit = true; }
bool Application::IsQuitRequested() { return g_Quit; }

bool Application::OpenURL(const std::string& url) {
    // Comes before the handler lookup, so a handler also sees only these two schemes. The match is
    // case-sensitive.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(g_Mutex);
        // Copied so that it runs with the lock released: a handler that calls back into
        // SetOpenURLHandler would otherwise deadlock on the non-recursive mutex.
        handler = g_OpenHandler;
    }
    if (handler) {
        handler(url);
        return true;
    }
    // Handed to the system's opener as one argument: no shell sees the address.
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    return true;
}

void Application::SetOpenURLHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(g_Mutex);
    g_OpenHandler = std::move(handler);
}

void Application::SetRunInBackground(bool on) { g_Background = on; }
bool Application::RunInBackground() { return g_Background; }
void Application::SetTargetFrameRate(int fps) { Engine::SetTargetFrameRate(fps); }
int Application::TargetFrameRate() { return Engine::TargetFrameRate(); }

SystemLanguage Application::GetSystemLanguage() {
    {
        std::lock_guard lock(g_Mutex);
        if (g_Language) return *g_Language;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // The first non-empty variable decides, even when it maps to Other: with LC_ALL=C, LANG is
        // not consulted.
        if (v && *v) return FromLocale(v);
    }
    return SystemLanguage::English;
}

void Application::SetSystemLanguage(SystemLanguage language) {
    std::lock_guard lock(g_Mutex);
    g_Language = language;
}

void Application::ClearSystemLanguageOverride() {
    std::lock_guard lock(g_Mutex);
    g_Language.reset();
}

// The data path and Engine's frame rate keep their values.
void Application::Reset() {
    std::lock_guard lock(g_Mutex);
    g_Quit = false;
    g_OpenHandler = nullptr;
    g_Background = false;
    g_Language.reset();
}

}  // namespace Platform::Engine
