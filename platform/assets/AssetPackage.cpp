#include "tarnwick/platform/assets/AssetPackage.h"

#include <chrono>
#include <stdexcept>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/assets/BuildinFiles.h"
#include "tarnwick/platform/assets/CacheStore.h"
#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/internal/BackgroundWorker.h"
#include "tarnwick/platform/assets/internal/Lifetime.h"
#include "tarnwick/platform/assets/internal/TransferWorker.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/platform/tasks/Waits.h"

namespace fs = std::filesystem;

namespace Platform::Assets {

using internal::RunInBackground;

// In the coroutine bodies below every awaited task or completion is first stored in a named
// local: g++ 12 mishandles non-trivial temporaries (lambdas holding strings) that live across
// a suspension within one full-expression.

struct AssetPackage::Active {
    std::shared_ptr<const PackageManifest> manifest;
    std::vector<std::uint8_t> buildin;  // per file: shipped and usable (cleared when it fails)
};

struct AssetPackage::Settings {
    std::string publicKey;  // empty: read from the resource at initialisation
    fs::path cacheRoot;     // empty: the application's data folder
    TransferSettings transfer;
};

namespace {

constexpr const char* kPublicKeyResource = "Config/PackagePublicKey";
constexpr int kLoadRetries = 2;

std::string Trim(std::string s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

std::string WithTicks(const std::string& url) {
    auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count() *
                 10;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + std::to_string(ticks);
}

// The bytes of a file, or why they are not usable.
struct ReadOutcome {
    bool ok = false;
    std::string bytes;
    std::string error;
};

ReadOutcome ReadAndVerify(const fs::path& path, const ManifestFile& file, bool removeIfBad) {
    ReadOutcome r;
    auto bytes = CacheStore::ReadFile(path, &r.error, std::max<std::int64_t>(file.Size, 0));
    if (bytes && static_cast<std::int64_t>(bytes->size()) == file.Size &&
        Sha256::Of(*bytes) == file.Sha) {
        r.ok = true;
        r.bytes = std::move(*bytes);
        return r;
    }
    if (bytes || r.error.find("usable size") != std::string::npos)
        r.error = "The file '" + file.Name + "' does not match its manifest entry";
    if (removeIfBad) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return r;
}

// Runs an operation's body to its end: an error that escapes it fails the operation with its
// message; a reset of the engine cancels it.
Tasks::FireAndForget Drive(std::shared_ptr<AsyncOperation> op, Tasks::Task<> body) {
    try {
        co_await body;
        op->FinishSucceed();
    } catch (const Tasks::Cancelled&) {
        op->FinishCancelled();
    } catch (const std::exception& e) {
        op->FinishFailed(e.what());
    }
}

}  // namespace

AssetPackage::AssetPackage(std::string packageName)
    : m_Name(std::move(packageName)),
      m_Settings(std::make_shared<Settings>()),
      m_BuildinChecked(
          std::make_shared<std::unordered_map<std::string, std::pair<Sha256Digest, bool>>>()) {}

AssetPackage::~AssetPackage() = default;

OperationStatus AssetPackage::InitializeStatus() const {
    return m_Init ? m_Init->Status() : OperationStatus::None;
}

fs::path AssetPackage::CacheFolder() const {
    return m_Cache ? m_Cache->Root() : fs::path();
}

std::string AssetPackage::GetPackageVersion() const {
    return m_Active ? m_Active->manifest->Version : std::string();
}

std::shared_ptr<const PackageManifest> AssetPackage::Manifest() const {
    return m_Active ? m_Active->manifest : nullptr;
}

bool AssetPackage::IsHeld(const std::string& location) const {
    if (!m_Active) return false;
    std::int64_t i = m_Active->manifest->FileIndexOf(location);
    if (i < 0) return false;
    if (m_Active->buildin[static_cast<std::size_t>(i)]) return true;
    return m_Cache && m_Cache->Holds(m_Active->manifest->Files[static_cast<std::size_t>(i)]);
}

template <class Op>
std::shared_ptr<Op> AssetPackage::Begin() {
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
    if (!p.RemoteServices && !m_Init) {
        ++m_InitializeCalls;
        op->FinishFailed("The package '" + m_Name + "' needs a remote-address service online.");
        return op;
    }
    if (!Claim(*op, p, PlayMode::Online)) return op;
    m_Remote = p.RemoteServices;
    m_Query = p.BuildinQueryServices;
    StartInitialize(op);
    return op;
}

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
    return true;
}

void AssetPackage::StartInitialize(std::shared_ptr<InitializationOperation> op) {
    m_Init = op;
    Drive(op, InitializeBody(shared_from_this(), op));
}

Tasks::Task<> AssetPackage::InitializeBody(std::shared_ptr<AssetPackage> self,
                                           std::shared_ptr<InitializationOperation> op) {
    auto settings = self->m_Settings;
    bool online = self->m_Mode == PlayMode::Online;
    fs::path buildin = BuildinPackageFolder(self->m_Name);
    std::string name = self->m_Name;
    // Blocking look-ups (resource and data folders) stay off the main thread.
    auto job1 = RunInBackground<fs::path>([settings, online, name] {
        if (settings->publicKey.empty())
            if (auto key = Engine::Resources::LoadText(kPublicKeyResource))
                settings->publicKey = key->Text();
        if (!online) return fs::path();
        fs::path root = settings->cacheRoot.empty()
                            ? Engine::Application::PersistentDataPath() / "Packages"
                            : settings->cacheRoot;
        return root / name;
    });
    fs::path cacheRoot = co_await job1;
    if (!online) {
        auto job2 = RunInBackground<std::string>([buildin, name] {
            std::string error;
            auto text = CacheStore::ReadFile(buildin / PackageManifest::VersionFileName(name),
                                             &error, 4096);
            if (!text)
                throw std::runtime_error("No built-in version of package '" + name + "': " + error);
            return Trim(*text);
        });
        std::string version = co_await job2;
        if (!IsPlainVersion(version))
            throw std::runtime_error("The built-in version of package '" + name +
                                     "' is not a plain version");
        auto job3 = RunInBackground<std::string>([buildin, name, version] {
            std::string error;
            auto text = CacheStore::ReadFile(
                buildin / PackageManifest::ManifestFileName(name, version), &error);
            if (!text) throw std::runtime_error("No built-in manifest: " + error);
            return std::move(*text);
        });
        std::string bytes = co_await job3;
        auto read = self->ReadManifest(std::move(bytes), version);
        auto manifest = co_await read;
        auto activate = self->Activate(manifest);
        co_await activate;
        op->FinishSucceed();
        co_return;
    }

    auto cache = std::make_shared<CacheStore>(cacheRoot);
    self->m_Cache = cache;
    auto job4 = RunInBackground<std::string>([cache] { return cache->Open(); });
    std::string error = co_await job4;
    if (!error.empty()) throw std::runtime_error(error);

    // Start from the saved manifest, else from the one the application ships; having
    // neither only means the manifest must be updated before anything loads.
    for (int source = 0; source < 2 && !self->m_Active; ++source) {
        std::string why;
        std::shared_ptr<const PackageManifest> manifest;
        try {
            auto job5 = RunInBackground<std::pair<std::string, std::string>>(
                [cache, buildin, name, source]() -> std::pair<std::string, std::string> {
                    fs::path versionFile = source == 0
                                               ? cache->VersionFile()
                                               : buildin / PackageManifest::VersionFileName(name);
                    auto v = CacheStore::ReadFile(versionFile, nullptr, 4096);
                    if (!v) return {};
                    std::string version = Trim(*v);
                    if (!IsPlainVersion(version)) return {};
                    fs::path dir = source == 0 ? cache->ManifestsDir() : buildin;
                    auto m = CacheStore::ReadFile(dir /
                                                  PackageManifest::ManifestFileName(name, version));
                    if (!m) return {};
                    return {version, std::move(*m)};
                });
            auto [version, bytes] = co_await job5;
            if (!version.empty()) {
                auto read = self->ReadManifest(std::move(bytes), version);
                manifest = co_await read;
            }
        } catch (const Tasks::Cancelled&) {
            throw;
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (!why.empty())
            AssetsManager::LogDiagnostic("Package '" + name + "': the " +
                                         (source == 0 ? "saved" : "built-in") +
                                         " manifest is not used: " + why);
        if (manifest) {
            auto activate = self->Activate(manifest);
            co_await activate;
        }
    }
    op->FinishSucceed();
}

// ---------------------------------------------------------------------------------------
// Manifests

Tasks::Task<std::shared_ptr<const PackageManifest>> AssetPackage::ReadManifest(
    std::string bytes, std::string version) {
    auto key = m_Settings->publicKey;
    auto cache = m_Cache;
    std::string name = m_Name;
    auto shared = std::make_shared<std::string>(std::move(bytes));
    auto job6 = RunInBackground<std::shared_ptr<const PackageManifest>>(
        [shared, key, cache, name, version]() -> std::shared_ptr<const PackageManifest> {
            auto m = std::make_shared<PackageManifest>(PackageManifest::Parse(*shared, key));
            if (m->PackageName != name)
                throw ManifestError("The manifest is refused: it belongs to package '" +
                                    m->PackageName + "', not '" + name + "'.");
            if (!version.empty() && m->Version != version)
                throw ManifestError("The manifest is refused: it is of version '" + m->Version +
                                    "', not '" + version + "'.");
            if (cache) cache->Verify(*m);
            return m;
        });
    co_return co_await job6;
}

Tasks::Task<> AssetPackage::Activate(std::shared_ptr<const PackageManifest> manifest) {
    auto active = std::make_shared<Active>();
    active->manifest = manifest;
    active->buildin.assign(manifest->Files.size(), 0);
    if (m_Mode == PlayMode::Offline) {
        // Everything ships; each file is verified when it is read.
        active->buildin.assign(manifest->Files.size(), 1);
    } else if (m_Query) {
        std::vector<std::uint32_t> shipped;
        for (std::uint32_t i : m_Cache->Missing(*manifest, {})) {
            const ManifestFile& f = manifest->Files[i];
            if (m_Query->Query(m_Name, f.Name, Crc32Text(f.Crc))) shipped.push_back(i);
        }
        if (!shipped.empty()) {
            fs::path folder = BuildinPackageFolder(m_Name);
            auto checked = m_BuildinChecked;
            auto job7 = RunInBackground<std::vector<std::uint32_t>>([folder, checked, manifest,
                                                                     shipped] {
                std::vector<std::uint32_t> ok;
                for (std::uint32_t i : shipped) {
                    const ManifestFile& f = manifest->Files[i];
                    auto it = checked->find(f.Name);
                    if (it == checked->end() || it->second.first != f.Sha) {
                        std::error_code ec;
                        bool match = false;
                        if (fs::file_size(folder / f.Name, ec) ==
                                static_cast<std::uintmax_t>(f.Size) &&
                            !ec) {
                            auto d = DigestFile(folder / f.Name, false);
                            match = d && d->Size == f.Size && d->Sha == f.Sha;
                        }
                        it = checked->insert_or_assign(f.Name, std::make_pair(f.Sha, match)).first;
                    }
                    if (it->second.second) ok.push_back(i);
                }
                return ok;
            });
            auto usable = co_await job7;
            for (std::uint32_t i : usable) active->buildin[i] = 1;
        }
    }
    m_Active = active;
}

std::shared_ptr<RequestPackageVersionOperation> AssetPackage::RequestPackageVersionAsync(
    bool appendTimeTicks, int timeoutSeconds) {
    auto op = Begin<RequestPackageVersionOperation>();
    Drive(op, VersionBody(shared_from_this(), op, appendTimeTicks, timeoutSeconds));
    return op;
}

Tasks::Task<std::string> AssetPackage::FetchText(const std::string& fileName, bool appendTimeTicks,
                                                 std::int64_t maxBytes, int timeoutSeconds) {
    internal::FetchRequest request;
    std::string main = m_Remote->GetRemoteMainURL(fileName);
    std::string fallback = m_Remote->GetRemoteFallbackURL(fileName);
    request.Urls = {appendTimeTicks ? WithTicks(main) : main,
                    appendTimeTicks ? WithTicks(fallback) : fallback};
    request.MaxBytes = maxBytes;
    request.TimeoutMs = timeoutSeconds > 0 ? static_cast<long>(timeoutSeconds) * 1000 : 0;
    request.Settings = m_Settings->transfer;
    auto fetch = internal::TransferWorker::Instance().Fetch(std::move(request));
    auto result = co_await fetch;
    if (!result.Ok) throw std::runtime_error(result.Error);
    co_return std::move(result.Body);
}

namespace {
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
    std::string name = self->m_Name;
    std::string text;
    if (self->m_Mode == PlayMode::Offline) {
        fs::path file = BuildinPackageFolder(name) / PackageManifest::VersionFileName(name);
        auto job8 = RunInBackground<std::string>([file] {
            std::string error;
            auto t = CacheStore::ReadFile(file, &error, 4096);
            if (!t) throw std::runtime_error(error);
            return std::move(*t);
        });
        text = co_await job8;
    } else {
        try {
            auto fetch = self->FetchText(PackageManifest::VersionFileName(name), appendTimeTicks,
                                         4096, timeoutSeconds);
            text = co_await fetch;
        } catch (const Tasks::Cancelled&) {
            throw;
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("Cannot get the package version: ") + e.what());
        }
    }
    std::string version = Trim(text);
    if (!IsPlainVersion(version))
        throw std::runtime_error("The package version text is not a plain version.");
    op->SetPackageVersion(version);
    op->FinishSucceed();
}

std::shared_ptr<UpdatePackageManifestOperation> AssetPackage::UpdatePackageManifestAsync(
    const std::string& packageVersion, bool autoSaveVersion, int timeoutSeconds) {
    auto op = Begin<UpdatePackageManifestOperation>();
    Drive(op,
          ManifestBody(shared_from_this(), op, packageVersion, autoSaveVersion, timeoutSeconds));
    return op;
}

Tasks::Task<> AssetPackage::ManifestBody(std::shared_ptr<AssetPackage> self,
                                         std::shared_ptr<UpdatePackageManifestOperation> op,
                                         std::string version, bool save, int timeoutSeconds) {
    RequireInitialised(self->m_Init, self->m_Name);
    if (!IsPlainVersion(version))
        throw std::runtime_error("'" + version + "' is not a plain package version.");
    std::string name = self->m_Name;
    std::string fileName = PackageManifest::ManifestFileName(name, version);
    auto cache = self->m_Cache;
    auto saveVersion = [cache, version]() -> Tasks::Task<> {
        auto job9 = RunInBackground<std::string>(
            [cache, version] { return cache->WriteAtomic(cache->VersionFile(), version); });
        std::string error = co_await job9;
        if (!error.empty()) throw std::runtime_error("Cannot save the package version: " + error);
    };

    if (self->m_Active && self->m_Active->manifest->Version == version) {
        if (save && cache) {
            auto saving = saveVersion();
            co_await saving;
        }
        op->FinishSucceed();
        co_return;
    }
    std::shared_ptr<const PackageManifest> manifest;
    if (self->m_Mode == PlayMode::Offline) {
        fs::path file = BuildinPackageFolder(name) / fileName;
        auto job10 = RunInBackground<std::string>([file] {
            std::string error;
            auto t = CacheStore::ReadFile(file, &error);
            if (!t) throw std::runtime_error(error);
            return std::move(*t);
        });
        std::string bytes = co_await job10;
        auto read = self->ReadManifest(std::move(bytes), version);
        manifest = co_await read;
    } else {
        fs::path saved = cache->ManifestsDir() / fileName;
        try {
            auto job11 = RunInBackground<std::string>([saved] {
                auto t = CacheStore::ReadFile(saved);
                return t ? std::move(*t) : std::string();
            });
            std::string bytes = co_await job11;
            if (!bytes.empty()) {
                auto read = self->ReadManifest(std::move(bytes), version);
                manifest = co_await read;
            }
        } catch (const Tasks::Cancelled&) {
            throw;
        } catch (const std::exception& e) {
            AssetsManager::LogDiagnostic("Package '" + name +
                                         "': the saved manifest is not used: " + e.what());
        }
        if (!manifest) {
            std::string bytes;
            try {
                auto fetch =
                    self->FetchText(fileName, false, PackageManifest::MaxBytes, timeoutSeconds);
                bytes = co_await fetch;
            } catch (const Tasks::Cancelled&) {
                throw;
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string("Cannot get the manifest: ") + e.what());
            }
            auto shared = std::make_shared<std::string>(bytes);
            auto read = self->ReadManifest(std::move(bytes), version);
            manifest = co_await read;
            auto job12 = RunInBackground<std::string>(
                [cache, saved, shared] { return cache->WriteAtomic(saved, *shared); });
            std::string error = co_await job12;
            if (!error.empty()) throw std::runtime_error("Cannot save the manifest: " + error);
        }
        if (save) {
            auto saving = saveVersion();
            co_await saving;
        }
    }
    auto activate = self->Activate(manifest);
    co_await activate;
    op->FinishSucceed();
}

// ---------------------------------------------------------------------------------------
// Downloads and loads

std::shared_ptr<ResourceDownloader> AssetPackage::CreateResourceDownloader(int downloadingMaxNumber,
                                                                           int failedTryAgain) {
    if (!m_Active)
        throw std::logic_error("The package '" + m_Name + "' has no manifest to download for.");
    std::vector<internal::DownloadItem> items;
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
    auto batch = std::make_shared<internal::DownloadBatch>(
        std::move(items), downloadingMaxNumber, failedTryAgain, m_Settings->transfer, m_Cache);
    auto downloader = std::make_shared<ResourceDownloader>(batch);
    internal::TrackOperation(downloader);
    return downloader;
}

Tasks::Task<std::string> AssetPackage::ReadVerified(std::shared_ptr<Active> active,
                                                    std::uint32_t index) {
    ManifestFile file = active->manifest->Files[index];
    std::string why;
    if (m_Cache && m_Cache->Holds(file)) {
        fs::path path = m_Cache->FilePath(file.Name);
        auto job13 =
            RunInBackground<ReadOutcome>([path, file] { return ReadAndVerify(path, file, true); });
        auto r = co_await job13;
        if (r.ok) co_return std::move(r.bytes);
        m_Cache->Forget(file.Name);  // it failed verification: removed, and now missing
        why = r.error;
    }
    if (active->buildin[index]) {
        fs::path path = BuildinPackageFolder(m_Name) / file.Name;
        auto job14 =
            RunInBackground<ReadOutcome>([path, file] { return ReadAndVerify(path, file, false); });
        auto r = co_await job14;
        if (r.ok) co_return std::move(r.bytes);
        active->buildin[index] = 0;  // a shipped file that differs is never used
        why = r.error;
    }
    if (m_Mode != PlayMode::Online)
        throw std::runtime_error(why.empty() ? "The file '" + file.Name + "' is not available"
                                             : why);

    auto batch = std::make_shared<internal::DownloadBatch>(
        std::vector<internal::DownloadItem>{{file, m_Remote->GetRemoteMainURL(file.Name),
                                             m_Remote->GetRemoteFallbackURL(file.Name)}},
        1, kLoadRetries, m_Settings->transfer, m_Cache);
    Tasks::Completion<internal::BatchProgress> finished;
    std::weak_ptr<internal::DownloadBatch> weak = batch;
    batch->OnUpdate = [weak, finished]() mutable {
        if (auto b = weak.lock()) {
            auto p = b->Snapshot();
            if (p.Finished) finished.SetResult(p);
        }
    };
    internal::TransferWorker::Instance().Start(batch);
    internal::BatchProgress p = co_await finished;
    if (p.Cancelled) throw Tasks::Cancelled();
    if (p.Failed)
        throw std::runtime_error("Cannot download '" + p.FailedFile + "': " + p.FailedError);
    fs::path path = m_Cache->FilePath(file.Name);
    auto job15 =
        RunInBackground<ReadOutcome>([path, file] { return ReadAndVerify(path, file, true); });
    auto r = co_await job15;
    if (!r.ok) {
        m_Cache->Forget(file.Name);
        throw std::runtime_error(r.error);
    }
    co_return std::move(r.bytes);
}

std::shared_ptr<AssetHandle> AssetPackage::LoadAssetAsync(const std::string& location, int) {
    auto op = Begin<AssetHandle>();
    Drive(op, LoadBody(shared_from_this(), op, location));
    return op;
}

namespace {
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
    auto active = self->m_Active;
    auto [manifest, index] = Locate(active ? active->manifest : nullptr, location, self->m_Name);
    auto read = self->ReadVerified(active, index);
    std::string bytes = co_await read;
    op->SetAssetObject(std::make_shared<const Engine::TextAsset>(fs::path(location).stem().string(),
                                                                 std::move(bytes)));
    op->FinishSucceed();
}

std::shared_ptr<SceneHandle> AssetPackage::LoadSceneAsync(const std::string& location,
                                                          Engine::LoadSceneMode mode,
                                                          bool suspendLoad, int) {
    auto op = Begin<SceneHandle>();
    op->SetSuspended(suspendLoad);
    Drive(op, SceneBody(shared_from_this(), op, location, mode));
    return op;
}

Tasks::Task<> AssetPackage::SceneBody(std::shared_ptr<AssetPackage> self,
                                      std::shared_ptr<SceneHandle> op, std::string location,
                                      Engine::LoadSceneMode mode) {
    auto active = self->m_Active;
    auto [manifest, index] = Locate(active ? active->manifest : nullptr, location, self->m_Name);
    auto read = self->ReadVerified(active, index);
    std::string scene = Trim(co_await read);
    if (scene.empty()) scene = fs::path(location).stem().string();
    op->SetSceneName(scene);
    if (!Engine::Engine::HasScene(scene))
        throw std::runtime_error("The scene '" + scene + "' is not registered.");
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
