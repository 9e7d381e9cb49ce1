/*
 * Stores the user id in a JSON file and, once switched on, hooks std::terminate to write a crash
 * file before the process ends. The handler reads the id back through UserId, so a report carries
 * the id last stored on disk. One mutex guards the id file and the handler's installation, while
 * the on/off flag is atomic and read without it.
 */
#include "tarnwick/platform/analytics/CrashReports.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tarnwick/platform/analytics/AnalyticsApp.h"
#include "tarnwick/platform/engine/Log.h"

namespace Platform::Analytics {
namespace {

std::mutex g_Mutex;
std::atomic<bool> g_Fatal{false};
// The handler found when ours was installed; OnTerminate hands over to it after the report.
std::terminate_handler g_Previous = nullptr;

std::filesystem::path UserFile() {
    return AnalyticsApp::DataFolder() / "crash_reports.json";
}

std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes the fatal crash report, then ends the process as the previous handler would.
[[noreturn]] void OnTerminate() {
    std::string error = "unknown error";
    if (auto e = std::current_exception()) {
        // Rethrowing is the way to reach the exception's type: a std::exception gives its text,
        // anything else keeps "unknown error".
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            error = ex.what();
        } catch (...) {
        }
    }
    if (g_Fatal) {
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        nlohmann::json report = {{"userId", CrashReports::UserId().value_or("")}, {"error", error}};
        std::ofstream out(
            AnalyticsApp::DataFolder() / ("crash-" + std::to_string(seconds) + ".json"),
            std::ios::binary);
        out << Dump(report);
    }
    if (g_Previous) g_Previous();
    // Reached when there is no previous handler or when it returns; a terminate handler must not
    // return.
    std::abort();
}

}  // namespace

bool CrashReports::SetUserId(const std::string& userId) {
    std::lock_guard lock(g_Mutex);
    std::error_code ec;
    std::filesystem::create_directories(AnalyticsApp::DataFolder(), ec);
    std::ofstream out(UserFile(), std::ios::binary | std::ios::trunc);
    out << Dump({{"userId", userId}});
    if (!out.flush()) {
        Engine::Log::Error("Crash reports: cannot store the user id");
        return false;
    }
    return true;
}

std::optional<std::string> CrashReports::UserId() {
    std::lock_guard lock(g_Mutex);
    std::ifstream in(UserFile(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("userId") || !j["userId"].is_string())
        return std::nullopt;
    return j["userId"].get<std::string>();
}

void CrashReports::SetReportUncaughtErrorsAsFatal(bool on) {
    std::lock_guard lock(g_Mutex);
    if (on && !g_Fatal) {
        std::terminate_handler current = std::get_terminate();
        // Turning the switch off leaves OnTerminate installed, so a second "on" must not save it
        // as its own predecessor, or it would call itself without end.
        if (current != &OnTerminate) g_Previous = std::set_terminate(&OnTerminate);
    }
    g_Fatal = on;
}

bool CrashReports::IsReportingUncaughtErrorsAsFatal() {
    return g_Fatal;
}

}  // namespace Platform::Analytics
