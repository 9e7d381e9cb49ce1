/*
 * Starts a package offline or online, obtains its manifest, and serves downloads, asset loads and
 * scene loads against it. The asynchronous calls create an operation with Begin and hand a
 * coroutine body to Drive, which turns the body's end or exception into the operation's status.
 * The bodies read manifests through ReadFromSource, whichever place they come from, and publish
 * one with Activate as m_Active. Version and manifest requests need a finished, successful
 * initialisation; loads need an active manifest. Blocking file work goes to the background worker,
 * with what it needs captured by value or shared pointer.
 */
#include "tarnwick/platform/assets/AssetPackage.h"

#include <chrono>
#include <optional>
#include <stdexcept>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/assets/BuildinFiles.h"
#include "tarnwick/platform/assets/CacheStore.h"
#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/internal/BackgroundWorker.h"
#include "tarnwick/platform/assets/internal/Lifetime.h"
#include "tarnwick/platform/assets/internal/Downloads.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/platform/tasks/Waits.h"

namespace fs = std::filesystem;

namespace Platform::Assets {

using internal::RunInBackground;

// In the coroutine bodies below every awaited task or completion is first stored in a named
// local, named for what it waits on: g++ 12 mishandles non-trivial temporaries (lambdas
// holding strings) that live across a suspension within one full-expression.
//
// Errors (the layer's convention, AssetsManager.h): inside an operation's body a failure is
// an exception carrying the text the operation fails with; Drive turns it into the failed
// status and logs it. The blocking CacheStore calls return an error text, turned into an
// exception here.

struct AssetPackage::Active {
    // A load keeps its own shared pointer to the Active it began with, so replacing m_Active
    // leaves that load's manifest and file indices valid.
    std::shared_ptr<const PackageManifest> manifest;
    // Parallel to manifest->Files: entry i belongs to Files[i], and the sizes must stay equal.
    std::vector<std::uint8_t> buildin;  // per file: shipped and usable (cleared when it fails)
};

// Held by shared pointer because the look-up in InitializeBody fills in publicKey on the worker;
// ReadManifest reads the key after that look-up has been awaited.
struct AssetPackage::Settings {
    std::string publicKey;  // empty: read from the resource at initialisation
    fs::path cacheRoot;     // empty: the application's data folder
    TransferSettings transfer;
    int lockWaitSeconds = 60;
};

using internal::ReadOutcome;

namespace {

constexpr const char* kPublicKeyResource = "Config/PackagePublicKey";
// Retry count handed to the one-file batch that ReadVerified starts for a file that is not on
// disk.
constexpr int kLoadRetries = 2;

// Strips blanks from both ends: "\t1.4 \n" becomes "1.4". Text made of blanks alone is emptied by
// the first loop, so the second does not run and substr(0) returns an empty string.
std::string Trim(std::string s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

// Makes the address differ from one request to the next, so that a cache keyed by URL does not
// answer with an older text. The number counts 100 ns steps since the clock's epoch: microseconds
// times 10, so one second gives 10000000. It is joined with "&" when the address already has a
// query, as in "a?x=1", and with "?" otherwise.
std::string WithTicks(const std::string& url) {
    auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count() *
                 10;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + std::to_string(ticks);
}

// A whole file (at most `maxBytes`), or why it could not be read. Blocking.
ReadOutcome ReadLocal(const fs::path& file, std::int64_t maxBytes) {
    ReadOutcome r;
    if (auto bytes = CacheStore::ReadFile(file, &r.error, maxBytes)) {
        r.ok = true;
        r.bytes = std::move(*bytes);
    }
    return r;
}

// The same, read on the file worker.
Tasks::Completion<ReadOutcome> ReadOnWorker(fs::path file, std::int64_t maxBytes) {
    return RunInBackground<ReadOutcome>([file, maxBytes] { return ReadLocal(file, maxBytes); });
}

// Returns the bytes only when both their size and SHA-256 equal the manifest entry. The check is
// made on the very bytes that are handed back, so a later change of the file on disk cannot slip
// between checking and using it.
ReadOutcome ReadAndVerify(const fs::path& path, const ManifestFile& file, bool removeIfBad) {
    ReadOutcome r;
    // The entry's size is the read limit, so a longer file need not be read whole to be refused; a
    // negative size counts as 0.
    auto bytes = CacheStore::ReadFile(path, &r.error, std::max<std::int64_t>(file.Size, 0));
    if (bytes && static_cast<std::int64_t>(bytes->size()) == file.Size &&
        Sha256::Of(*bytes) == file.Sha) {
        r.ok = true;
        r.bytes = std::move(*bytes);
        return r;
    }
    // A file that was read but differs, or whose error text speaks of its usable size, is reported
    // as a mismatch. Other read errors keep their own text.
    if (bytes || r.error.find("usable size") != std::string::npos)
        r.error = "The file '" + file.Name + "' does not match its manifest entry";
    // ReadVerified passes true for copies in the cache, which can be downloaded again, and false
    // for shipped files, which are left in place. The removal also follows a failed read, and its
    // own error is ignored.
    if (removeIfBad) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return r;
}

// The cause of a failed package operation goes to the manager's log: the launcher reports
// only the status, and a start that fails is not reported at all.
void LogFailure(const std::string& package, const std::string& what, const std::string& why) {
    AssetsManager::LogDiagnostic("Package '" + package + "' " + what + ": " + why);
}

// Runs an operation's body to its end: an error that escapes it fails the operation with its
// message (and logs it, as `what` of the package); a reset of the engine cancels it.
Tasks::FireAndForget Drive(std::shared_ptr<AsyncOperation> op, Tasks::Task<> body,
                           std::string package, std::string what) {
    // The coroutine's parameters own the operation and the body, so both live until the body ends
    // even if the caller drops its handle. SceneBody relies on the FinishSucceed here, as it does
    // not finish its operation itself.
    try {
        co_await body;
        op->FinishSucceed();
    } catch (const Tasks::Cancelled&) {
        // A cancellation gets its own status and no log line, unlike a failure.
        op->FinishCancelled();
    } catch (const std::exception& e) {
        op->FinishFailed(e.what());
        LogFailure(package, what, e.what());
    }
}

}  // namespace

// m_BuildinChecked maps a shipped file's name to the digest it was checked against and whether it
// matched. It is shared, like the settings, so that a background job can hold it independently of
// the package.
AssetPackage::AssetPackage(std::string packageName)
    : m_Name(std::move(packageName)),
      m_Settings(std::make_shared<Settings>()),
      m_BuildinChecked(
          std::make_shared<std::unordered_map<std::string, std::pair<Sha256Digest, bool>>>()) {}

AssetPackage::~AssetPackage() = default;

// None until a start has been accepted; a start refused by Claim does not show here.
OperationStatus AssetPackage::InitializeStatus() const {
    return m_Init ? m_Init->Status() : OperationStatus::None;
}

// Empty offline, where no cache is created, and online until the initialisation has worked out the
// folder.
fs::path AssetPackage::CacheFolder() const {
    return m_Cache ? m_Cache->Root() : fs::path();
}

std::string AssetPackage::GetPackageVersion() const {
    return m_Active ? m_Active->manifest->Version : std::string();
}

std::shared_ptr<const PackageManifest> AssetPackage::Manifest() const {
    return m_Active ? m_Active->manifest : nullptr;
}

// True when the location can be read without a download. Offline, Activate flags all files as
// shipped, so each known location counts as held until a read of it fails. Only the flags and the
// cache's records are consulted here; the contents are verified on reading.
bool AssetPackage::IsHeld(const std::string& location) const {
    if (!m_Active) return false;
    std::int64_t i = m_Active->manifest->FileIndexOf(location);
    if (i < 0) return false;
    if (m_Active->buildin[static_cast<std::size_t>(i)]) return true;
    return m_Cache && m_Cache->Holds(m_Active->manifest->Files[static_cast<std::size_t>(i)]);
}

void AssetPackage::ReleaseCacheFolder() {
    if (m_Cache) m_Cache->Unlock();
}

template <class Op>
std::shared_ptr<Op> AssetPackage::Begin() {
    // The operation is marked and tracked before its body starts, so even a body that ends at once
    // finishes an operation that was already processing.
    auto op = std::make_shared<Op>();
    op->MarkProcessing();
    internal::TrackOperation(op);
    return op;
}

// ---------------------------------------------------------------------------------------
// Initialisation

std::shared_ptr<InitializationOperation> AssetPackage::InitializeAsync(
    const OfflinePlayModeParameters& p) {
    auto op = Begin<InitializationOperation>();
    if (Claim(*op, p, PlayMode::Offline)) StartInitialize(op);
    return op;
}

std::shared_ptr<InitializationOperation> AssetPackage::InitializeAsync(
    const HostPlayModeParameters& p) {
    auto op = Begin<InitializationOperation>();
    // Without a remote service an online start fails before Claim, so m_Init stays unset and a
    // later call with a service can still succeed. The call is counted here because Claim, which
    // otherwise counts it, is not reached. If a start was already accepted, this branch is skipped
    // and Claim gives the "already initialised" error.
    if (!p.RemoteServices && !m_Init) {
        ++m_InitializeCalls;
        op->FinishFailed("The package '" + m_Name + "' needs a remote-address service online.");
        LogFailure(m_Name, "did not start", op->Error());
        return op;
    }
    if (!Claim(*op, p, PlayMode::Online)) return op;
    // Stored after Claim has agreed, so a refused second call cannot replace the services in use.
    m_Remote = p.RemoteServices;
    m_Query = p.BuildinQueryServices;
    StartInitialize(op);
    return op;
}

// Accepts at most one start per package and copies its parameters into the settings. m_Init is not
// cleared when a start fails, so a further call is refused while the first is running, after it
// succeeded and after it failed alike.
bool AssetPackage::Claim(InitializationOperation& op, const InitializeParameters& p,
                         PlayMode mode) {
    ++m_InitializeCalls;
    if (m_Init) {
        op.FinishFailed("The package '" + m_Name + "' is already initialised.");
        return false;
    }
    m_Mode = mode;
    m_Settings->publicKey = p.PublicKeyPem;
    m_Settings->cacheRoot = p.CacheRoot;
    m_Settings->transfer = p.Transfer;
    m_Settings->lockWaitSeconds = p.CacheLockWaitSeconds;
    return true;
}

void AssetPackage::StartInitialize(std::shared_ptr<InitializationOperation> op) {
    // Set before the body starts, so that a call made while it is running is refused.
    // shared_from_this requires the package to be owned by a shared_ptr; the reference passed on
    // keeps it alive until the body ends.
    m_Init = op;
    Drive(op, InitializeBody(shared_from_this(), op), m_Name, "did not start");
}

// Offline, a shipped version and manifest are both required and a missing one fails the start.
// Online, the cache folder must be locked and opened, but a usable manifest is optional.
Tasks::Task<> AssetPackage::InitializeBody(std::shared_ptr<AssetPackage> self,
                                           std::shared_ptr<InitializationOperation> op) {
    auto settings = self->m_Settings;
    bool online = self->m_Mode == PlayMode::Online;
    std::string name = self->m_Name;
    // Blocking look-ups (resource and data folders) stay off the main thread.
    auto lookingUp = RunInBackground<fs::path>([settings, online, name] {
        // A key given in the parameters wins; the resource is consulted only without one. This
        // must end before a manifest is read, since ReadManifest copies the key from the settings.
        if (settings->publicKey.empty())
            if (auto key = Engine::Resources::LoadText(kPublicKeyResource))
                settings->publicKey = key->Text();
        if (!online) return fs::path();
        // The package name is added under a given root as well, so packages sharing a root get
        // separate folders: the default for a package "Main" is Packages/Main in the data folder.
        fs::path root = settings->cacheRoot.empty()
                            ? Engine::Application::PersistentDataPath() / "Packages"
                            : settings->cacheRoot;
        return root / name;
    });
    fs::path cacheRoot = co_await lookingUp;
    if (!online) {
        // The empty version makes ReadFromSource take it from the shipped version file. The
        // timeout has no effect on local files.
        auto reading = self->ReadFromSource(Source::Shipped, "", 0);
        SourceRead shipped = co_await reading;
        // An empty version means that the version file was the problem, and its reason is already
        // complete; otherwise the manifest itself could not be read.
        if (shipped.version.empty()) throw std::runtime_error(shipped.why);
        if (!shipped.manifest) throw std::runtime_error("No built-in manifest: " + shipped.why);
        auto activating = self->Activate(shipped.manifest);
        co_await activating;
        op->FinishSucceed();
        co_return;
    }

    auto cache = std::make_shared<CacheStore>(cacheRoot);
    // Assigned before OpenCache, which works on m_Cache, and before the reads below, which take
    // the saved paths and the accepted sequence number from it.
    self->m_Cache = cache;
    auto opening = self->OpenCache();
    co_await opening;

    // Start from the saved manifest, else from the one the application ships; having
    // neither only means the manifest must be updated before anything loads.
    for (Source source : {Source::Saved, Source::Shipped}) {
        std::shared_ptr<const PackageManifest> manifest;
        try {
            auto reading = self->ReadFromSource(source, "", 0);
            SourceRead read = co_await reading;
            // Applies to the shipped manifest too: one older than what the device has accepted is
            // not used, even if nothing else is there.
            if (read.manifest) self->RequireSequence(*read.manifest);
            manifest = read.manifest;
        } catch (const Tasks::Cancelled&) {
            // Must leave the loop: treated like an ordinary error, a cancellation would merely
            // move on to the next source.
            throw;
        } catch (const std::exception& e) {
            AssetsManager::LogDiagnostic("Package '" + name + "': the " + SourceName(source) +
                                         " manifest is not used: " + e.what());
        }
        // Activation stands outside the try, so its errors fail the start instead of falling back
        // to the next source. A source whose files cannot be read gives no manifest and no
        // exception, and the loop goes on without a log line.
        if (manifest) {
            auto activating = self->Activate(manifest);
            co_await activating;
            break;
        }
    }
    op->FinishSucceed();
}

// Locks and opens the cache folder, waiting while another launcher holds it. The optional has
// three meanings: no value is busy, an empty text is opened, and any other text is the error that
// ends the start.
Tasks::Task<> AssetPackage::OpenCache() {
    auto cache = m_Cache;
    // The lock, then the opening, in one trip to the worker while the folder is free.
    // Nothing returned: another launcher holds the folder; else the opening's error text.
    auto lockAndOpen = [cache]() -> std::optional<std::string> {
        std::string error;
        switch (cache->TryLock(&error)) {
            case CacheStore::LockState::Busy: return std::nullopt;
            case CacheStore::LockState::Failed: return error;
            case CacheStore::LockState::Held: break;
        }
        // Opened in the same job that took the lock, so the folder's contents are touched only
        // while it is held.
        return cache->Open();
    };
    auto opening = RunInBackground<std::optional<std::string>>(lockAndOpen);
    std::optional<std::string> error = co_await opening;
    if (!error) {
        // Another launcher uses the folder: wait for it to close, then go on; a launcher that
        // stays longer than the limit makes the start fail with the reason.
        int limit = std::max(0, m_Settings->lockWaitSeconds);
        std::string folder = cache->Root().string();
        AssetsManager::LogDiagnostic("Package '" + m_Name + "': the cache folder '" + folder +
                                     "' is in use by another launcher; waiting up to " +
                                     std::to_string(limit) + " s for it to close");
        // The steady clock keeps the limit independent of changes to the system time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
        while (!error) {
            // Gives up when the next try would fall after the deadline. With a limit of 0 the
            // first retry, 100 ms away, is already too late and the start fails at once; with 1 s
            // there is room for at most ten retries.
            auto retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            if (retryAt > deadline)
                throw std::runtime_error("The cache folder '" + folder +
                                         "' is in use by another launcher (waited " +
                                         std::to_string(limit) + " s)");
            // Suspends the coroutine rather than sleeping, so the calling thread stays free during
            // the pause.
            auto pausing = Tasks::WaitUntil(
                [retryAt] { return std::chrono::steady_clock::now() >= retryAt; });
            co_await pausing;
            auto retrying = RunInBackground<std::optional<std::string>>(lockAndOpen);
            error = co_await retrying;
        }
        AssetsManager::LogDiagnostic("Package '" + m_Name + "': the cache folder '" + folder +
                                     "' is free; starting");
    }
    // The loop ends only with a value present, so the dereference is valid here whether or not
    // there was a wait.
    if (!error->empty()) throw std::runtime_error(*error);
}

// ---------------------------------------------------------------------------------------
// Sources: the saved cache, the application's shipped files, the remote host

const char* AssetPackage::SourceName(Source source) {
    switch (source) {
        case Source::Saved: return "saved";
        case Source::Shipped: return "built-in";
        case Source::Remote: return "remote";
    }
    return "";
}

// Gives the three sources one form of result: a remote fetch reports failure by exception, which
// is turned into an error text here, as a local read returns it. The time ticks and the timeout
// matter only for the remote source.
Tasks::Task<ReadOutcome> AssetPackage::ReadText(Source source, std::string fileName,
                                                std::int64_t maxBytes, bool appendTimeTicks,
                                                int timeoutSeconds) {
    if (source == Source::Remote) {
        ReadOutcome fetched;
        try {
            auto fetching = FetchText(fileName, appendTimeTicks, maxBytes, timeoutSeconds);
            fetched.bytes = co_await fetching;
            fetched.ok = true;
        } catch (const Tasks::Cancelled&) {
            // Passed on unchanged, so that a reset is not mistaken for an unreachable host.
            throw;
        } catch (const std::exception& e) {
            fetched.error = e.what();
        }
        co_return fetched;
    }
    auto reading = ReadOnWorker(LocalPath(source, fileName), maxBytes);
    co_return co_await reading;
}

// Meant for the two local sources: whatever is not Shipped maps to the cache, so m_Cache must
// exist.
fs::path AssetPackage::LocalFolder(Source source) const {
    return source == Source::Shipped ? BuildinPackageFolder(m_Name) : m_Cache->ManifestsDir();
}

fs::path AssetPackage::LocalPath(Source source, const std::string& fileName) const {
    // The cache keeps the saved version as "Version"; the shipped folder as on the host.
    if (source == Source::Saved && fileName == PackageManifest::VersionFileName(m_Name))
        return m_Cache->VersionFile();
    return LocalFolder(source) / fileName;
}

// Turns the text of a version file into a version or a reason; exactly one of the two results is
// filled in. The package name comes in as a parameter because ReadFromSource calls this on the
// worker, where the package's members are not touched.
AssetPackage::VersionRead AssetPackage::NamedVersion(Source source, const std::string& package,
                                                     const ReadOutcome& text) {
    VersionRead r;
    if (!text.ok) {
        r.why = source == Source::Remote  ? "Cannot get the package version: " + text.error
                : source == Source::Saved ? "No saved version: " + text.error
                                          : "No built-in version of package '" + package +
                                                "': " + text.error;
        return r;
    }
    // Tolerates the line break an editor or script leaves at the end: "1.4.0\n" is read as
    // "1.4.0".
    std::string version = Trim(text.bytes);
    // The version becomes part of the manifest's file name and, for the remote source, of its
    // address, so text that is not a plain version must stop here.
    if (!IsPlainVersion(version)) {
        r.why = source == Source::Remote
                    ? std::string("The package version text is not a plain version.")
                    : "The " + std::string(SourceName(source)) + " version of package '" +
                          package + "' is not a plain version";
        return r;
    }
    r.version = std::move(version);
    return r;
}

Tasks::Task<AssetPackage::VersionRead> AssetPackage::ReadVersion(Source source,
                                                                bool appendTimeTicks,
                                                                int timeoutSeconds) {
    auto reading = ReadText(source, PackageManifest::VersionFileName(m_Name),
                            PackageManifest::MaxVersionFileBytes, appendTimeTicks,
                            timeoutSeconds);
    ReadOutcome text = co_await reading;
    co_return NamedVersion(source, m_Name, text);
}

// Reads a manifest from one source; an empty version means the one the source itself names. There
// are three results: no version and a reason, a version without a manifest and a reason, or a
// verified manifest with its bytes. A manifest that was read but is refused is not a result: it
// leaves as an exception from ReadManifest.
Tasks::Task<AssetPackage::SourceRead> AssetPackage::ReadFromSource(Source source,
                                                                  std::string version,
                                                                  int timeoutSeconds) {
    SourceRead r;
    ReadOutcome text;
    if (source == Source::Remote) {
        if (version.empty()) {
            auto asking = ReadVersion(source, false, timeoutSeconds);
            VersionRead named = co_await asking;
            if (named.version.empty()) {
                r.why = std::move(named.why);
                co_return r;
            }
            version = std::move(named.version);
        }
        // Fetched without time ticks: the file name already contains the version, so another
        // version has another address.
        auto fetching = ReadText(source, PackageManifest::ManifestFileName(m_Name, version),
                                 PackageManifest::MaxBytes, false, timeoutSeconds);
        text = co_await fetching;
    } else {
        // Both files in one trip to the worker.
        std::string name = m_Name;
        fs::path versionFile = LocalPath(source, PackageManifest::VersionFileName(name));
        fs::path folder = LocalFolder(source);
        auto reading = RunInBackground<std::pair<VersionRead, ReadOutcome>>(
            [source, name, version, versionFile, folder] {
                // A version given by the caller skips the version file.
                VersionRead named{version, {}};
                if (named.version.empty())
                    named = NamedVersion(
                        source, name,
                        ReadLocal(versionFile, PackageManifest::MaxVersionFileBytes));
                ReadOutcome manifest;
                // Without a version there is no file name to read; the outcome then stays
                // unfilled, and the code after the await returns before looking at it.
                if (!named.version.empty())
                    manifest = ReadLocal(
                        folder / PackageManifest::ManifestFileName(name, named.version),
                        PackageManifest::MaxBytes);
                return std::make_pair(std::move(named), std::move(manifest));
            });
        std::pair<VersionRead, ReadOutcome> read = co_await reading;
        if (read.first.version.empty()) {
            r.why = std::move(read.first.why);
            co_return r;
        }
        version = std::move(read.first.version);
        text = std::move(read.second);
    }
    // Filled in before the manifest text is checked, so the caller can tell a missing version from
    // a missing manifest.
    r.version = version;
    if (!text.ok) {
        r.why = std::move(text.error);
        co_return r;
    }
    // Kept as read, because ManifestBody writes these same bytes to the cache after they were
    // verified.
    r.bytes = std::make_shared<const std::string>(std::move(text.bytes));
    auto verifying = ReadManifest(r.bytes, version);
    r.manifest = co_await verifying;
    co_return r;
}

// ---------------------------------------------------------------------------------------
// Manifests

Tasks::Task<std::shared_ptr<const PackageManifest>> AssetPackage::ReadManifest(
    std::shared_ptr<const std::string> bytes, std::string version) {
    // The job gets copies of the key, the name and the cache pointer, so it does not reach into
    // the package from the worker thread.
    auto key = m_Settings->publicKey;
    auto cache = m_Cache;
    std::string name = m_Name;
    auto verifying = RunInBackground<std::shared_ptr<const PackageManifest>>(
        [bytes, key, cache, name, version]() -> std::shared_ptr<const PackageManifest> {
            auto m = std::make_shared<PackageManifest>(PackageManifest::Parse(*bytes, key));
            // A manifest that parses correctly may still be the wrong one. Comparing the name and
            // version it contains with the expected ones catches a file stored under another's
            // name, for example the manifest of 1.3 served as that of 1.4.
            if (m->PackageName != name)
                throw ManifestError("The manifest is refused: it belongs to package '" +
                                    m->PackageName + "', not '" + name + "'.");
            if (!version.empty() && m->Version != version)
                throw ManifestError("The manifest is refused: it is of version '" + m->Version +
                                    "', not '" + version + "'.");
            // Offline there is no cache, and this step is left out.
            if (cache) cache->Verify(*m);
            return m;
        });
    co_return co_await verifying;
}

// Refuses a step back to an older manifest. With 12 accepted, 11 is refused while 12 and 13 pass;
// equality must pass, or the manifest in use could not be activated again at the next start. This
// only compares; Accept records the new number.
void AssetPackage::RequireSequence(const PackageManifest& manifest) const {
    if (!m_Cache) return;
    std::uint64_t accepted = m_Cache->AcceptedSequence();
    if (manifest.Sequence < accepted)
        throw ManifestError("The manifest is refused: version '" + manifest.Version +
                            "' has sequence number " + std::to_string(manifest.Sequence) +
                            ", below " + std::to_string(accepted) +
                            ", the highest this device has accepted for package '" + m_Name +
                            "' (an older version served after a newer one).");
}

// Records on disk that the manifest is accepted, and with saveVersion also makes it the version
// the next start begins from. Offline it does nothing.
Tasks::Task<> AssetPackage::Accept(std::shared_ptr<const PackageManifest> manifest,
                                   bool saveVersion) {
    auto cache = m_Cache;
    if (!cache) co_return;
    std::string version = manifest->Version;
    std::uint64_t sequence = manifest->Sequence;
    auto saving = RunInBackground<std::string>([cache, version, sequence, saveVersion] {
        if (saveVersion) {
            // An empty text means success. When the version cannot be written, the job returns
            // before raising the sequence number.
            std::string error = cache->WriteAtomic(cache->VersionFile(), version);
            if (!error.empty()) return "Cannot save the package version: " + error;
        }
        std::string error = cache->AcceptSequence(sequence);
        return error.empty() ? error : "Cannot save the package sequence number: " + error;
    });
    std::string error = co_await saving;
    if (!error.empty()) throw std::runtime_error(error);
}

// Works out which files can be read from the application's own folder, then makes the manifest the
// current one. The new Active is published by the last line, so until then, and if the check
// fails, loads keep using the previous one.
Tasks::Task<> AssetPackage::Activate(std::shared_ptr<const PackageManifest> manifest) {
    auto active = std::make_shared<Active>();
    active->manifest = manifest;
    active->buildin.assign(manifest->Files.size(), 0);
    if (m_Mode == PlayMode::Offline) {
        // Everything ships; each file is verified when it is read.
        active->buildin.assign(manifest->Files.size(), 1);
    } else if (m_Query) {
        std::vector<std::uint32_t> shipped;
        // Asked with no built-in flags, since they are just being worked out. Files the cache
        // holds already are not looked up among the shipped ones.
        for (std::uint32_t i : m_Cache->Missing(*manifest, {})) {
            const ManifestFile& f = manifest->Files[i];
            // The query's answer only makes a file a candidate; its size and digest are compared
            // below before it counts as shipped.
            if (m_Query->Query(m_Name, f.Name, Crc32Text(f.Crc))) shipped.push_back(i);
        }
        if (!shipped.empty()) {
            fs::path folder = BuildinPackageFolder(m_Name);
            auto checked = m_BuildinChecked;
            auto checking = RunInBackground<std::vector<std::uint32_t>>([folder, checked,
                                                                         manifest, shipped] {
                std::vector<std::uint32_t> ok;
                for (std::uint32_t i : shipped) {
                    const ManifestFile& f = manifest->Files[i];
                    auto it = checked->find(f.Name);
                    // Hashing is slow, so a result is reused while the digest stays the same. If a
                    // new manifest lists the file with another digest, the stored result says
                    // nothing about it and the file is checked again.
                    if (it == checked->end() || it->second.first != f.Sha) {
                        std::error_code ec;
                        bool match = false;
                        // The size is compared first because it is cheap and spares hashing a file
                        // that cannot match. On an error file_size returns the largest uintmax_t
                        // value, which a size of -1 would equal after the cast, so the error code
                        // is tested as well.
                        if (fs::file_size(folder / f.Name, ec) ==
                                static_cast<std::uintmax_t>(f.Size) &&
                            !ec) {
                            auto d = DigestFile(folder / f.Name, false);
                            match = d && d->Size == f.Size && d->Sha == f.Sha;
                        }
                        // Replaces a result for an older digest. Mismatches are stored too, so a
                        // differing file is not hashed again for the same digest.
                        it = checked->insert_or_assign(f.Name, std::make_pair(f.Sha, match)).first;
                    }
                    if (it->second.second) ok.push_back(i);
                }
                return ok;
            });
            auto usable = co_await checking;
            for (std::uint32_t i : usable) active->buildin[i] = 1;
        }
    }
    // A single pointer assignment, so other code sees either the old manifest with its flags or
    // the new one with its own.
    m_Active = active;
}

std::shared_ptr<RequestPackageVersionOperation> AssetPackage::RequestPackageVersionAsync(
    bool appendTimeTicks, int timeoutSeconds) {
    // Only reports a version: the active manifest stays as it is until UpdatePackageManifestAsync
    // is called with one.
    auto op = Begin<RequestPackageVersionOperation>();
    Drive(op, VersionBody(shared_from_this(), op, appendTimeTicks, timeoutSeconds), m_Name,
          "could not get its version");
    return op;
}

// Every text the manager fetches (version file, manifest) goes through here.
Tasks::Task<std::string> AssetPackage::FetchText(const std::string& fileName, bool appendTimeTicks,
                                                 std::int64_t maxBytes, int timeoutSeconds) {
    internal::FetchRequest request;
    std::string main = m_Remote->GetRemoteMainURL(fileName);
    std::string fallback = m_Remote->GetRemoteFallbackURL(fileName);
    // Main address first, then the fallback; both get the ticks when they are asked for.
    request.Urls = {appendTimeTicks ? WithTicks(main) : main,
                    appendTimeTicks ? WithTicks(fallback) : fallback};
    request.MaxBytes = maxBytes;
    // Seconds become milliseconds, 30 giving 30000; zero or a negative value is passed as 0.
    request.TimeoutMs = timeoutSeconds > 0 ? static_cast<long>(timeoutSeconds) * 1000 : 0;
    request.Settings = m_Settings->transfer;
    auto fetch = internal::Fetch(std::move(request));
    auto result = co_await fetch;
    if (!result.Ok) throw std::runtime_error(result.Error);
    co_return std::move(result.Body);
}

namespace {
// Refuses when no start was accepted, when it is still running and when it failed. As it is called
// inside a body, the caller sees a failed operation rather than an exception.
void RequireInitialised(const std::shared_ptr<InitializationOperation>& init,
                        const std::string& name) {
    if (!init || init->Status() != OperationStatus::Succeed)
        throw std::runtime_error("The package '" + name + "' is not initialised.");
}
}  // namespace

Tasks::Task<> AssetPackage::VersionBody(std::shared_ptr<AssetPackage> self,
                                        std::shared_ptr<RequestPackageVersionOperation> op,
                                        bool appendTimeTicks, int timeoutSeconds) {
    RequireInitialised(self->m_Init, self->m_Name);
    Source source = self->m_Mode == PlayMode::Offline ? Source::Shipped : Source::Remote;
    auto asking = self->ReadVersion(source, appendTimeTicks, timeoutSeconds);
    VersionRead named = co_await asking;
    if (named.version.empty()) throw std::runtime_error(named.why);
    op->SetPackageVersion(named.version);
    op->FinishSucceed();
}

std::shared_ptr<UpdatePackageManifestOperation> AssetPackage::UpdatePackageManifestAsync(
    const std::string& packageVersion, bool autoSaveVersion, int timeoutSeconds) {
    auto op = Begin<UpdatePackageManifestOperation>();
    Drive(op,
          ManifestBody(shared_from_this(), op, packageVersion, autoSaveVersion, timeoutSeconds),
          m_Name, "could not update its manifest to '" + packageVersion + "'");
    return op;
}

// Moves the package to the given version. The steps are ordered so that a failure at any of them
// leaves the previous manifest active: obtain and verify, check the sequence, save, accept, and
// only then activate.
Tasks::Task<> AssetPackage::ManifestBody(std::shared_ptr<AssetPackage> self,
                                         std::shared_ptr<UpdatePackageManifestOperation> op,
                                         std::string version, bool save, int timeoutSeconds) {
    RequireInitialised(self->m_Init, self->m_Name);
    if (!IsPlainVersion(version))
        throw std::runtime_error("'" + version + "' is not a plain package version.");
    std::string name = self->m_Name;

    // Already active, so nothing is read or fetched again. The acceptance is still recorded: a
    // version first activated without saving is saved by a second call that asks for it.
    if (self->m_Active && self->m_Active->manifest->Version == version) {
        self->RequireSequence(*self->m_Active->manifest);
        auto accepting = self->Accept(self->m_Active->manifest, save);
        co_await accepting;
        op->FinishSucceed();
        co_return;
    }
    std::shared_ptr<const PackageManifest> manifest;
    if (self->m_Mode == PlayMode::Offline) {
        // Naming the version skips the shipped version file, and ReadManifest refuses a manifest
        // of any other version.
        auto reading = self->ReadFromSource(Source::Shipped, version, timeoutSeconds);
        SourceRead shipped = co_await reading;
        if (!shipped.manifest) throw std::runtime_error("No built-in manifest: " + shipped.why);
        manifest = shipped.manifest;
    } else {
        // The manifest saved by an earlier run, else the host's. Either must not go back
        // behind what this device has accepted.
        try {
            auto reading = self->ReadFromSource(Source::Saved, version, timeoutSeconds);
            SourceRead saved = co_await reading;
            // Null when no such file could be read, which is the normal case for a new version and
            // is not logged; a saved manifest that is refused arrives as an exception and is
            // logged below.
            manifest = saved.manifest;
        } catch (const Tasks::Cancelled&) {
            throw;
        } catch (const std::exception& e) {
            AssetsManager::LogDiagnostic("Package '" + name +
                                         "': the saved manifest is not used: " + e.what());
        }
        if (manifest) {
            // Outside the try on purpose of the flow: a saved manifest below the accepted number
            // fails the operation instead of leading to a fetch of the same version.
            self->RequireSequence(*manifest);
        } else {
            auto fetching = self->ReadFromSource(Source::Remote, version, timeoutSeconds);
            SourceRead remote = co_await fetching;
            if (!remote.manifest) throw std::runtime_error("Cannot get the manifest: " + remote.why);
            // Checked before saving, so a manifest that is refused does not reach the cache
            // folder.
            self->RequireSequence(*remote.manifest);
            auto cache = self->m_Cache;
            // The same folder and name from which ReadFromSource takes the Saved source, so a
            // later run finds it without the network.
            fs::path saved =
                cache->ManifestsDir() / PackageManifest::ManifestFileName(name, version);
            auto bytes = remote.bytes;
            auto saving = RunInBackground<std::string>(
                [cache, saved, bytes] { return cache->WriteAtomic(saved, *bytes); });
            std::string error = co_await saving;
            if (!error.empty()) throw std::runtime_error("Cannot save the manifest: " + error);
            manifest = remote.manifest;
        }
        // Comes after the manifest file is in place, so the saved version does not name a manifest
        // that has yet to be written.
        auto accepting = self->Accept(manifest, save);
        co_await accepting;
    }
    auto activating = self->Activate(manifest);
    co_await activating;
    op->FinishSucceed();
}

// ---------------------------------------------------------------------------------------
// Downloads and loads

std::shared_ptr<ResourceDownloader> AssetPackage::CreateResourceDownloader(int downloadingMaxNumber,
                                                                           int failedTryAgain) {
    // Thrown straight to the caller, as there is no operation here that could carry the failure.
    if (!m_Active)
        throw std::logic_error("The package '" + m_Name + "' has no manifest to download for.");
    std::vector<internal::DownloadItem> items;
    // Offline the list stays empty and the caller still gets a downloader, just one with nothing
    // to fetch.
    if (m_Mode == PlayMode::Online) {
        const PackageManifest& m = *m_Active->manifest;
        std::vector<std::uint32_t> missing = m_Cache->Missing(m, m_Active->buildin);
        items.reserve(missing.size());
        for (std::uint32_t i : missing) {
            const ManifestFile& f = m.Files[i];
            items.push_back(
                {f, m_Remote->GetRemoteMainURL(f.Name), m_Remote->GetRemoteFallbackURL(f.Name)});
        }
    }
    // Only built here; unlike ReadVerified, this method does not call StartBatch.
    auto batch = std::make_shared<internal::DownloadBatch>(
        std::move(items), downloadingMaxNumber, failedTryAgain, m_Settings->transfer, m_Cache);
    auto downloader = std::make_shared<ResourceDownloader>(batch);
    internal::TrackOperation(downloader);
    return downloader;
}

// Tries the cached copy, then the shipped one, then, online only, a download, and verifies the
// bytes each time before returning them. A copy that fails is taken out of the records, so that
// neither IsHeld nor a later load counts on it.
Tasks::Task<std::string> AssetPackage::ReadVerified(std::shared_ptr<Active> active,
                                                    std::uint32_t index) {
    // A copy in the coroutine's frame, from which the jobs below take their own.
    ManifestFile file = active->manifest->Files[index];
    std::string why;
    if (m_Cache && m_Cache->Holds(file)) {
        fs::path path = m_Cache->FilePath(file.Name);
        auto verifying =
            RunInBackground<ReadOutcome>([path, file] { return ReadAndVerify(path, file, true); });
        auto r = co_await verifying;
        if (r.ok) co_return std::move(r.bytes);
        m_Cache->Forget(file.Name);  // it failed verification: removed, and now missing
        why = r.error;
    }
    if (active->buildin[index]) {
        fs::path path = BuildinPackageFolder(m_Name) / file.Name;
        auto verifying =
            RunInBackground<ReadOutcome>([path, file] { return ReadAndVerify(path, file, false); });
        auto r = co_await verifying;
        if (r.ok) co_return std::move(r.bytes);
        // Changes the Active this load began with, so other users of the same manifest see it as
        // well.
        active->buildin[index] = 0;  // a shipped file that differs is never used
        why = r.error;
    }
    // Offline there is no further source. The reason is that of the last copy tried; with none
    // tried, the file is merely reported as unavailable.
    if (m_Mode != PlayMode::Online)
        throw std::runtime_error(why.empty() ? "The file '" + file.Name + "' is not available"
                                             : why);

    auto batch = std::make_shared<internal::DownloadBatch>(
        std::vector<internal::DownloadItem>{{file, m_Remote->GetRemoteMainURL(file.Name),
                                             m_Remote->GetRemoteFallbackURL(file.Name)}},
        1, kLoadRetries, m_Settings->transfer, m_Cache);
    Tasks::Completion<internal::BatchProgress> finished;
    // The batch stores this callback, so a strong pointer in it would make the batch keep itself
    // alive. The local batch holds it for as long as this coroutine waits.
    std::weak_ptr<internal::DownloadBatch> weak = batch;
    batch->OnUpdate = [weak, finished]() mutable {
        if (auto b = weak.lock()) {
            auto p = b->Snapshot();
            // Updates also arrive while the download is in progress; only the finished state may
            // resume the coroutine.
            if (p.Finished) finished.SetResult(p);
        }
    };
    // Started after the callback is set, so that even a batch that ends immediately is noticed.
    internal::StartBatch(batch);
    internal::BatchProgress p = co_await finished;
    // Becomes the exception for cancellation, so Drive marks the load as cancelled instead of
    // failed.
    if (p.Cancelled) throw Tasks::Cancelled();
    if (p.Failed)
        throw std::runtime_error("Cannot download '" + p.FailedFile + "': " + p.FailedError);
    // The downloaded file is read back from the cache and verified like any other copy. If it
    // fails there is no source left, so it is forgotten and the load ends with the error.
    fs::path path = m_Cache->FilePath(file.Name);
    auto verifying =
        RunInBackground<ReadOutcome>([path, file] { return ReadAndVerify(path, file, true); });
    auto r = co_await verifying;
    if (!r.ok) {
        m_Cache->Forget(file.Name);
        throw std::runtime_error(r.error);
    }
    co_return std::move(r.bytes);
}

// The unnamed integer parameter is accepted but has no effect.
std::shared_ptr<AssetHandle> AssetPackage::LoadAssetAsync(const std::string& location, int) {
    auto op = Begin<AssetHandle>();
    Drive(op, LoadBody(shared_from_this(), op, location), m_Name,
          "could not load '" + location + "'");
    return op;
}

namespace {
// Finds a location's index and throws when there is no manifest or the location is unknown. The
// index is returned together with its manifest, because it has no meaning for another one.
std::pair<std::shared_ptr<const PackageManifest>, std::uint32_t> Locate(
    const std::shared_ptr<const PackageManifest>& manifest, const std::string& location,
    const std::string& package) {
    if (!manifest) throw std::runtime_error("The package '" + package + "' has no manifest.");
    std::int64_t i = manifest->FileIndexOf(location);
    if (i < 0) throw std::runtime_error("Unknown asset location '" + location + "'.");
    return {manifest, static_cast<std::uint32_t>(i)};
}
}  // namespace

Tasks::Task<> AssetPackage::LoadBody(std::shared_ptr<AssetPackage> self,
                                     std::shared_ptr<AssetHandle> op, std::string location) {
    // Taken once: if an update replaces m_Active during the read, the index still refers to the
    // manifest it was looked up in.
    auto active = self->m_Active;
    auto [manifest, index] = Locate(active ? active->manifest : nullptr, location, self->m_Name);
    auto read = self->ReadVerified(active, index);
    std::string bytes = co_await read;
    // The asset is named after the file without folder and last extension: "ui/title.json" gives
    // "title".
    op->SetAssetObject(std::make_shared<const Engine::TextAsset>(fs::path(location).stem().string(),
                                                                 std::move(bytes)));
    op->FinishSucceed();
}

std::shared_ptr<SceneHandle> AssetPackage::LoadSceneAsync(const std::string& location,
                                                          Engine::LoadSceneMode mode,
                                                          bool suspendLoad, int) {
    auto op = Begin<SceneHandle>();
    // Set before the body starts; otherwise the body could pass its suspension check first.
    op->SetSuspended(suspendLoad);
    Drive(op, SceneBody(shared_from_this(), op, location, mode), m_Name,
          "could not load the scene '" + location + "'");
    return op;
}

// The asset behind a scene location holds the scene's name as text, not the scene itself. The body
// reads that name, waits while the load is suspended, and then asks the engine to build the
// registered scene.
Tasks::Task<> AssetPackage::SceneBody(std::shared_ptr<AssetPackage> self,
                                      std::shared_ptr<SceneHandle> op, std::string location,
                                      Engine::LoadSceneMode mode) {
    auto active = self->m_Active;
    auto [manifest, index] = Locate(active ? active->manifest : nullptr, location, self->m_Name);
    auto read = self->ReadVerified(active, index);
    std::string scene = Trim(co_await read);
    // A blank file falls back to the location: "scenes/Lobby.txt" gives "Lobby".
    if (scene.empty()) scene = fs::path(location).stem().string();
    op->SetSceneName(scene);
    // Tested before the wait below, so an unknown scene fails at once even if the load is
    // suspended.
    if (!Engine::Engine::HasScene(scene))
        throw std::runtime_error("The scene '" + scene + "' is not registered.");
    // Suspension holds back only the engine's part; the file has already been read and verified.
    // The flag is tested repeatedly until the holder of the handle clears it.
    if (op->IsSuspended()) {
        auto wait = Tasks::WaitUntil([op] { return !op->IsSuspended(); });
        co_await wait;
    }
    // Waited for with a frame test rather than a completion: a reset drops the engine's
    // pending load, and the wait then ends with a cancellation instead of never.
    auto built = std::make_shared<bool>(false);
    Engine::Engine::LoadScene(scene, mode, [built] { *built = true; });
    auto loaded = Tasks::WaitUntil([built] { return *built; });
    co_await loaded;
}

}  // namespace Platform::Assets
