/*
 * Carries one launcher session from option checks to teardown and reduces its end to an exit
 * status and an optional message. Execute calls Start, Loop and Shutdown in that order; a
 * StartError skips Loop but not Shutdown, so Shutdown has to cope with members that were never
 * made. Start builds in dependency order: folders, log, configuration, servers, presenter, scene.
 * In Loop the log lines flow from the relay to the presenter once a frame, and the presenter may
 * press a dialog button in return, which is why the quit request is read on both sides of that
 * call.
 */
#include "LauncherProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "EmbeddedDefault.h"
#include "ExitStatus.h"
#include "LinePresenter.h"
#include "LogRelay.h"
#include "TerminalPresenter.h"
#include "TerminalSession.h"
#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Preferences.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/platform/engine/SplashScreen.h"
#include "tarnwick/launcher/flow/LauncherScene.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "internal/StopSignals.h"
#include "internal/TempDir.h"
#include "tarnwick/launcher/services/BuildTarget.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/ui/SkipSplashLogo.h"

extern char** environ;

namespace Launcher {
namespace {

namespace fs = std::filesystem;
using Platform::Engine::Application;
using Platform::Engine::Engine;
using Platform::Engine::Log;

// A failure to start: the message for the user and exit status 2.
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens the application's update page: always a log line; in a terminal also the system's
// opener, detached from the drawing (its output goes nowhere).
class UpdatePageOpener {
public:
    explicit UpdatePageOpener(bool useSystem) : m_UseSystem(useSystem) {}
    // WNOHANG collects the openers that have already ended and does not wait for one still
    // running, so a slow opener cannot hold up the exit.
    ~UpdatePageOpener() {
        for (pid_t pid : m_Children) waitpid(pid, nullptr, WNOHANG);
    }

    // The log line comes before the check of m_UseSystem, so a headless run still reports the
    // address. The address is handed over as a single argument without a shell, so characters such
    // as & or ? in it need no quoting.
    void Open(const std::string& url) {
        Log::Info("Opening the update page " + url);
        if (!m_UseSystem) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        const char* argv[] = {"xdg-open", url.c_str(), nullptr};
        // posix_spawnp returns an error number instead of setting errno, so 0 means started. The
        // pid is defined only in that case and is kept only then, for the destructor to reap.
        if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char**>(argv), environ) ==
            0)
            m_Children.push_back(pid);
        else
            Log::Error("Cannot open the update page: no system opener (xdg-open)");
        posix_spawn_file_actions_destroy(&actions);
    }

private:
    bool m_UseSystem;
    std::vector<pid_t> m_Children;
};

// An empty `given` selects `fallback`; a path that was given but is no folder is refused and never
// replaced by the fallback. The result is absolute, so it does not depend on the working directory
// later.
fs::path CheckedFolder(const fs::path& given, const fs::path& fallback, const char* what) {
    fs::path p = given.empty() ? fallback : given;
    std::error_code ec;
    if (!fs::is_directory(p, ec))
        throw StartError(std::string(what) + " " + p.string() + " is not a folder");
    return fs::absolute(p, ec);
}

// Reads the configuration at once, so that a broken one stops the start with its reason.
void LoadConfiguration(const fs::path& resources) {
    // The address itself is discarded; the call is made for the exception it throws when the
    // configuration cannot be read.
    try {
        (void)GameCode::GameConfig::ServerUrl();
    } catch (const std::exception& e) {
        throw StartError("the configuration in " + resources.string() +
                         " cannot be read: " + e.what());
    }
}

// Default stream formatting drops trailing zeros: 90.0 gives "90" and 2.5 gives "2.5", where
// std::to_string would give "90.000000".
std::string SecondsText(double s) {
    std::ostringstream o;
    o << s;
    return o.str();
}

// Owns everything one run creates. The members start empty, Start fills those the options call
// for, and Shutdown releases them in an explicit order rather than leaving it to the destructor.
class ProgramRun {
public:
    ProgramRun(const Options& options, const fs::path& exeDir, std::ostream& out, std::ostream& err)
        : m_Options(options), m_ExeDir(exeDir), m_Out(out), m_Err(err) {}

    // The message stays empty for an ordinary end, and then Shutdown has no closing line to pass
    // on. A StartError supplies both the message and status 2.
    int Execute() {
        int status = ExitStatus::Ok;
        std::string message;
        try {
            Start();
            status = Loop(message);
        } catch (const StartError& e) {
            status = ExitStatus::StartFailure;
            message = e.what();
        }
        Shutdown(status, message);
        return status;
    }

private:
    void Start() {
        fs::path resources =
            CheckedFolder(m_Options.ResourcesDir, m_ExeDir / "Resources", "the resource folder");
        fs::path data;
        if (m_Options.DataDir.empty()) {
            try {
                m_FreshData = std::make_unique<internal::TempDir>("tarnwick-launcher-");
            } catch (const std::exception& e) {
                throw StartError(e.what());
            }
            data = m_FreshData->Path();
        } else {
            std::error_code ec;
            fs::create_directories(m_Options.DataDir, ec);
            // An error is tolerated when the path exists, because CheckedFolder below then
            // decides: an existing folder passes and a plain file is refused with its own message.
            if (ec && !fs::exists(m_Options.DataDir))
                throw StartError("the data folder " + m_Options.DataDir.string() +
                                 " cannot be made: " + ec.message());
            data = CheckedFolder(m_Options.DataDir, {}, "the data folder");
        }

        Engine::Reset();
        Application::Reset();
        Application::SetPersistentDataPath(data);
        Platform::Engine::Resources::SetRoot(resources);
        // The log stays in the data folder the player chose; a fresh one goes away at exit.
        LogRelay::FileSettings logFile;
        if (!m_Options.DataDir.empty()) {
            logFile.path = data / "launcher.log";
            logFile.limit = m_Options.LogLimit;
            logFile.startLine = OptionsParser::VersionLine() + " started (pid " +
                                std::to_string(::getpid()) + ", data folder " + data.string() + ")";
        }
        m_Log = std::make_unique<LogRelay>(logFile);

        // Decided once and used twice, so the system opener and the terminal presenter go
        // together; a headless run gets neither.
        bool terminal = !m_Options.Headless && TerminalSession::Available();
        m_Opener = std::make_unique<UpdatePageOpener>(terminal);
        // The handler holds a plain pointer to the opener, so Shutdown has to clear the handler
        // before it destroys m_Opener.
        Application::SetOpenURLHandler(
            [opener = m_Opener.get()](const std::string& url) { opener->Open(url); });

        // This has to follow SetPersistentDataPath, so that the choice goes to this run's data
        // folder. Without a language option the stored choice is left alone.
        if (m_Options.Lang &&
            !Platform::Engine::Preferences::SetString("Lang", std::to_string(*m_Options.Lang)))
            throw StartError("cannot store the language choice in " + data.string());

        LoadConfiguration(resources);
        std::string versionUrl = m_Options.VersionUrl;
        // Servers are started here only when no version address was given. With a package address
        // but no version address, the package folder is neither checked nor needed, and only the
        // version service starts.
        if (versionUrl.empty()) {
            EmbeddedDefault::Settings s;
            if (m_Options.PackageUrl.empty())
                s.PackageDir = CheckedFolder(m_Options.PackageDir, m_ExeDir / "DemoPackage",
                                             "the package folder");
            s.PackageUrl = m_Options.PackageUrl;
            s.BuildTarget = GameCode::ToString(GameCode::GameConfig::GameBuildTarget());
            s.BundleVersion = GameCode::GameConfig::BundleVersion();
            m_Embedded = std::make_unique<EmbeddedDefault>(s);
            try {
                m_Embedded->Start();
            } catch (const std::exception& e) {
                throw StartError(e.what());
            }
            versionUrl = m_Embedded->VersionUrl();
            Log::Info("Embedded version service at " + versionUrl + ", package host at " +
                      m_Embedded->PackageUrl());
        }
        // The address must be in place before the scene is loaded below, since the game code takes
        // it from GameConfig.
        GameCode::GameConfig::SetServerUrl(versionUrl);

        if (terminal) {
            try {
                m_Session = std::make_unique<TerminalSession>();
            } catch (const std::exception& e) {
                throw StartError(e.what());
            }
            m_Presenter = std::make_unique<TerminalPresenter>(
                *m_Session, TerminalPresenter::Settings{m_Options.Quiet});
        } else {
            m_Presenter = std::make_unique<LinePresenter>(
                m_Out, m_Err, LinePresenter::Settings{m_Options.Quiet, m_Options.Answers});
        }

        SkipSplashLogo::RegisterStartupHook();
        Platform::Engine::SplashScreen::Begin();
        Engine::SetMode(Platform::Engine::FrameMode::RealTime);
        GameCode::LauncherScene::Register();
        try {
            Engine::LoadSceneNow(GameCode::LauncherScene::kName,
                                 Platform::Engine::LoadSceneMode::Single);
        } catch (const std::exception& e) {
            throw StartError(std::string("the launcher scene cannot open: ") + e.what());
        }
        // Needs the scene loaded first: FailTheDownloadOnce returns without effect while no
        // Patcher exists.
        if (m_Options.HostStall || m_Options.HostDown) FailTheDownloadOnce();
    }

    // The embedded host misbehaves from the start of the download until the failure
    // dialog, so that the dialog shows once and its retry completes the download. The
    // handlers are use-once and follow the driver's own on its hub.
    void FailTheDownloadOnce() {
        if (!GameCode::Patcher::IsExist()) return;
        auto& hub = GameCode::Patcher::I()->Event();
        EmbeddedDefault* embedded = m_Embedded.get();
        bool stall = m_Options.HostStall;
        using Tarnwick::Core::EntityEventHandler;
        // Because the handler is used up by the first BeginDownload, a later one finds the host
        // left as it is, and the retried download is not broken again.
        hub.AddHandler(GameCode::PatcherEventEnum::BeginDownload,
                       EntityEventHandler::From([embedded, stall](const auto&) {
                           if (stall) {
                               Log::Info("Package host: stalling every file answer (--host-stall)");
                               embedded->SetHostStall(true);
                           } else {
                               Log::Info("Package host: down (--host-down)");
                               embedded->SetHostDown(true);
                           }
                       }),
                       true);
        hub.AddHandler(GameCode::PatcherEventEnum::DownloadFail,
                       EntityEventHandler::From([embedded, stall](const auto&) {
                           if (stall)
                               embedded->SetHostStall(false);
                           else if (!embedded->SetHostDown(false))
                               Log::Error("Package host: cannot listen again");
                           Log::Info("Package host: answering again");
                       }),
                       true);
    }

    // Returns the exit status and fills `message` except when the game itself quits. The checks
    // run in a fixed order each frame, so when several ends coincide a quit wins over a
    // presenter's stop, that over a signal, and a signal over the time limit.
    int Loop(std::string& message) {
        using Clock = std::chrono::steady_clock;
        // A steady clock keeps the time limit right when the system time is changed during the
        // run.
        const auto started = Clock::now();
        while (true) {
            Engine::Step();
            // A quit that comes while the presenter shows the frame is a dialog button's:
            // every dialog with a quit button is a failure dialog.
            bool quitByGame = Application::IsQuitRequested();
            // May set the quit request by pressing a dialog button. If the request was absent
            // before this call and present after it, the status is QuitFromDialog; if it was
            // already there, the status is Ok.
            m_Presenter->Frame(m_Log->Take());
            if (Application::IsQuitRequested()) {
                if (quitByGame) return ExitStatus::Ok;
                message = "quit from a failure dialog";
                return ExitStatus::QuitFromDialog;
            }
            if (auto stop = m_Presenter->Stop()) {
                message = stop->message;
                return stop->status;
            }
            if (int sig = internal::StopSignals::Pending()) {
                message = "stopped by signal " + std::to_string(sig);
                return ExitStatus::SignalBase + sig;
            }
            // Without a value there is no limit. The test comes after the step and the frame, so
            // even a limit of 0 seconds runs one frame.
            if (m_Options.MaxSeconds &&
                std::chrono::duration<double>(Clock::now() - started).count() >=
                    *m_Options.MaxSeconds) {
                message = "gave up after " + SecondsText(*m_Options.MaxSeconds) + " seconds";
                return ExitStatus::TimedOut;
            }
        }
    }

    // Also runs after a Start that stopped half way, so the members it calls into are tested for
    // null first; resetting an empty pointer does nothing.
    void Shutdown(int status, const std::string& message) {
        // Objects first (the driver, the game), then the transfers and workers, then the
        // servers they talk to; the log relay outlives them all.
        Engine::Reset();
        Platform::Assets::AssetsManager::Destroy();
        if (m_Embedded) m_Embedded->Stop();
        if (m_Presenter) {
            // One last frame hands over the lines logged since the loop ended, including those
            // from the teardown steps above, before End writes the closing message.
            if (m_Log) m_Presenter->Frame(m_Log->Take());
            m_Presenter->End(status, message);
        } else {
            // Start failed before a presenter was made, so the errors go straight to the error
            // stream; lines of other levels are dropped.
            if (m_Log)
                for (const auto& l : m_Log->Take())
                    if (l.level == Platform::Engine::LogLevel::Error)
                        m_Err << "error: " << l.text << '\n';
            if (!message.empty()) m_Err << "launcher: " << message << '\n';
        }
        m_Session.reset();
        // Cleared while m_Opener still exists, so that no call can reach the opener through a
        // dangling pointer.
        Application::SetOpenURLHandler(nullptr);
        m_Presenter.reset();
        m_Embedded.reset();
        m_Log.reset();
        m_Opener.reset();
        m_FreshData.reset();
    }

    // Only a reference is kept, so the caller's options must outlive the run; LauncherProgram::Run
    // ensures that by finishing the run before it returns.
    const Options& m_Options;
    fs::path m_ExeDir;
    std::ostream& m_Out;
    std::ostream& m_Err;
    std::unique_ptr<internal::TempDir> m_FreshData;
    std::unique_ptr<LogRelay> m_Log;
    std::unique_ptr<UpdatePageOpener> m_Opener;
    // Null when a version address was given, since no server is started then.
    std::unique_ptr<EmbeddedDefault> m_Embedded;
    std::unique_ptr<TerminalSession> m_Session;
    std::unique_ptr<Presenter> m_Presenter;
};

}  // namespace

int LauncherProgram::Run(const Options& options, const fs::path& exeDir, std::ostream& out,
                         std::ostream& err) {
    // Comes before Start, while the pending signal is looked at only in Loop, after a frame has
    // been shown.
    internal::StopSignals::Install();
    ProgramRun run(options, exeDir, out, err);
    return run.Execute();
}

}  // namespace Launcher
