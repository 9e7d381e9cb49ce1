#include "tarnwick/platform/assets/CacheStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <thread>

#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/engine/WriteAll.h"

namespace fs = std::filesystem;

namespace Platform::Assets {
namespace {

std::int64_t MTimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string ErrnoText(const std::string& what, const fs::path& path) {
    return what + " '" + path.string() + "': " + std::strerror(errno);
}


std::atomic<std::uint64_t> g_Unique{0};

}  // namespace

CacheStore::CacheStore(fs::path root) : m_Root(std::move(root)) {}

CacheStore::~CacheStore() {
    if (m_JournalFd >= 0) ::close(m_JournalFd);
}

fs::path CacheStore::NewTempPath(const std::string& name) {
    std::uint64_t n = ++g_Unique;
    return TempDir() /
           (name + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part");
}

std::string CacheStore::Open() {
    std::lock_guard lock(m_Mutex);
    if (m_Open) return {};
    for (const fs::path& dir : {FilesDir(), TempDir(), ManifestsDir()}) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir))
            return "Cannot create the cache folder '" + dir.string() +
                   "': " + (ec ? ec.message() : std::string("Not a directory"));
    }
    // Left over from an interrupted run: never verified, so never used.
    std::error_code ec;
    for (auto it = fs::directory_iterator(TempDir(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        fs::remove(it->path(), ec);

    fs::path journal = m_Root / "Journal";
    if (auto text = ReadFile(journal, nullptr, 1ll << 32)) {
        m_Entries.reserve(text->size() / 100);
        std::string_view rest(*text);
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            if (end == std::string_view::npos) break;  // a line cut off by a crash
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            ++m_JournalLines;
            std::string_view f[4];
            std::size_t n = 0, start = 0;
            for (; n < 4; ++n) {
                std::size_t tab = line.find('\t', start);
                f[n] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
                if (tab == std::string_view::npos) break;
                start = tab + 1;
            }
            Entry e;
            if (n != 3 || !IsPlainFileName(f[0])) continue;
            auto a = std::from_chars(f[1].data(), f[1].data() + f[1].size(), e.Size);
            auto b = std::from_chars(f[2].data(), f[2].data() + f[2].size(), e.MTimeNs);
            if (a.ec != std::errc() || b.ec != std::errc() || !ParseSha256(f[3], e.Sha)) continue;
            m_Entries.insert_or_assign(std::string(f[0]), e);
        }
    }
    m_JournalFd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_JournalFd < 0) return ErrnoText("Cannot write the cache journal", journal);
    m_Open = true;
    return {};
}

void CacheStore::AppendJournal(const std::string& name, const Entry& e) {
    if (m_JournalFd < 0) return;
    std::string line = name + "\t" + std::to_string(e.Size) + "\t" + std::to_string(e.MTimeNs) +
                       "\t" + ToHex(e.Sha) + "\n";
    // One write of one line: appends from one process never interleave.
    if (Engine::WriteAll(m_JournalFd, line.data(), line.size())) ++m_JournalLines;
}

void CacheStore::CompactJournal() {
    if (m_JournalLines <= 2 * m_Entries.size() + 256) return;
    std::string text;
    text.reserve(m_Entries.size() * 110);
    for (const auto& [name, e] : m_Entries)
        text += name + "\t" + std::to_string(e.Size) + "\t" + std::to_string(e.MTimeNs) + "\t" +
                ToHex(e.Sha) + "\n";
    fs::path journal = m_Root / "Journal";
    fs::path tmp = m_Root / "Journal.new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = Engine::WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), journal.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return;
    }
    if (m_JournalFd >= 0) ::close(m_JournalFd);
    m_JournalFd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    m_JournalLines = m_Entries.size();
}

void CacheStore::Verify(const PackageManifest& manifest) {
    std::lock_guard lock(m_Mutex);
    int dir = ::open(FilesDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    std::unique_ptr<int, void (*)(int*)> closeDir(&dir, [](int* d) { ::close(*d); });

    // One stat per file is most of the cost for a large manifest: spread it over threads.
    const std::size_t n = manifest.Files.size();
    std::vector<struct stat> stats(n);
    std::vector<std::uint8_t> present(n, 0);
    auto statRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            present[i] = ::fstatat(dir, manifest.Files[i].Name.c_str(), &stats[i], 0) == 0 &&
                         S_ISREG(stats[i].st_mode);
    };
    std::size_t threads = std::clamp<std::size_t>(n / 8192, 1, 8);
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(statRange, n * t / threads, n * (t + 1) / threads);
    statRange(0, n / threads);
    for (auto& th : pool) th.join();

    for (std::size_t i = 0; i < n; ++i) {
        const ManifestFile& f = manifest.Files[i];
        const struct stat& st = stats[i];
        bool exists = present[i];
        auto it = m_Entries.find(f.Name);
        if (it != m_Entries.end()) {
            if (exists && st.st_size == it->second.Size && MTimeNs(st) == it->second.MTimeNs)
                continue;  // unchanged since it was verified
            m_Entries.erase(it);
        }
        if (!exists) continue;
        if (st.st_size == f.Size) {
            // On disk but not recorded (a run stopped between rename and journal, or the
            // file changed): it counts only once its hash matches.
            auto d = DigestFile(FilesDir() / f.Name, false);
            if (d && d->Size == f.Size && d->Sha == f.Sha) {
                Entry e{f.Size, MTimeNs(st), f.Sha};
                m_Entries[f.Name] = e;
                AppendJournal(f.Name, e);
                continue;
            }
        }
        ::unlinkat(dir, f.Name.c_str(), 0);
    }
    CompactJournal();
}

bool CacheStore::Holds(const ManifestFile& file) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Entries.find(file.Name);
    return it != m_Entries.end() && it->second.Size == file.Size && it->second.Sha == file.Sha;
}

std::vector<std::uint32_t> CacheStore::Missing(const PackageManifest& manifest,
                                               const std::vector<std::uint8_t>& alsoHeld) const {
    std::vector<std::uint32_t> out;
    std::lock_guard lock(m_Mutex);
    for (std::uint32_t i = 0; i < manifest.Files.size(); ++i) {
        if (i < alsoHeld.size() && alsoHeld[i]) continue;
        const ManifestFile& f = manifest.Files[i];
        auto it = m_Entries.find(f.Name);
        if (it == m_Entries.end() || it->second.Size != f.Size || it->second.Sha != f.Sha)
            out.push_back(i);
    }
    return out;
}

std::string CacheStore::Record(const ManifestFile& file) {
    fs::path path = FilePath(file.Name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return ErrnoText("Cannot read", path);
    Entry e{static_cast<std::int64_t>(st.st_size), MTimeNs(st), file.Sha};
    std::lock_guard lock(m_Mutex);
    m_Entries[file.Name] = e;
    AppendJournal(file.Name, e);
    return {};
}

void CacheStore::Forget(const std::string& name) {
    std::lock_guard lock(m_Mutex);
    m_Entries.erase(name);
    std::error_code ec;
    fs::remove(FilePath(name), ec);
}

std::string CacheStore::WriteAtomic(const fs::path& dest, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(TempDir(), ec);
    fs::path tmp = NewTempPath(dest.filename().string());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return ErrnoText("Cannot write", tmp);
    bool ok = Engine::WriteAll(fd, bytes.data(), bytes.size());
    std::string error = ok ? std::string() : ErrnoText("Cannot write", tmp);
    ::close(fd);
    struct stat st;
    if (ok && (::stat(tmp.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(bytes.size()))) {
        ok = false;
        error = "Cannot write '" + tmp.string() + "': the written size does not match";
    }
    if (ok && ::rename(tmp.c_str(), dest.c_str()) != 0) {
        ok = false;
        error = ErrnoText("Cannot write", dest);
    }
    if (!ok) ::unlink(tmp.c_str());
    return error;
}

std::optional<std::string> CacheStore::ReadFile(const fs::path& path, std::string* error,
                                                std::int64_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = ErrnoText("Cannot read", path);
        return std::nullopt;
    }
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        if (error)
            *error = "Cannot read '" + path.string() + "': not a regular file of a usable size";
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != out.size()) {
        if (error) *error = ErrnoText("Cannot read", path);
        return std::nullopt;
    }
    return out;
}

}  // namespace Platform::Assets
