/*
 * Keeps a package's verified files on disk together with an in-memory table of their size,
 * modification time and hash. Open takes the folder lock, prepares the folders and loads the table
 * from the journal; Verify then reconciles it with the disk for one manifest. Holds and Missing
 * answer from the table alone, while Record and Verify add entries and append them to the journal.
 * One mutex guards the table, the journal state and the lock state. Small files such as the
 * accepted sequence go through WriteAtomic.
 */
#include "tarnwick/platform/assets/CacheStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/engine/WriteAll.h"

namespace fs = std::filesystem;

namespace Platform::Assets {
namespace {

// Whole seconds and the nanosecond remainder in one number: 2 s and 5 ns give 2000000005. Entries
// are compared for equality on it, so no precision may be dropped.
std::int64_t MTimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}



// Shared by all stores in the process, so two of them never draw the same number.
std::atomic<std::uint64_t> g_Unique{0};

}  // namespace

CacheStore::CacheStore(fs::path root) : m_Root(std::move(root)) {}

// Reads errno, so it has to be called before any other call can change it.
std::string CacheStore::ErrnoText(const std::string& what, const fs::path& path) {
    return what + " '" + path.string() + "': " + std::strerror(errno);
}

std::string CacheStore::MakeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories reports no error for a folder that already exists; the second test makes
    // sure that the path really is a folder.
    if (!ec && fs::is_directory(dir)) return {};
    return "Cannot create the cache folder '" + dir.string() +
           "': " + (ec ? ec.message() : std::string("Not a directory"));
}

CacheStore::~CacheStore() {
    if (m_JournalFd >= 0) ::close(m_JournalFd);
    if (m_LockFd >= 0) ::close(m_LockFd);  // releases the lock
}

namespace {
// Errors that mean "this storage cannot be written" rather than "something is broken".
bool CannotWrite(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}
}  // namespace

// Can be called repeatedly: once held, it returns Held at once. After Busy the descriptor stays
// open, so the next try goes straight to flock.
CacheStore::LockState CacheStore::TryLock(std::string* error) {
    std::lock_guard lock(m_Mutex);
    if (m_Locked) return LockState::Held;
    if (std::string made = MakeFolder(m_Root); !made.empty()) {
        if (error) *error = std::move(made);
        return LockState::Failed;
    }
    if (m_LockFd < 0) {
        fs::path file = LockFile();
        m_LockFd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_LockFd < 0 && CannotWrite(errno))
            m_LockFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // flock needs no write
        if (m_LockFd < 0) {
            // Reached when the first open was refused for lack of write access and the read-only
            // retry found no file. There is nothing to flock, so m_LockFd stays -1 and only
            // m_Locked records the result.
            if (errno == ENOENT) {  // read-only, never locked: no one can write it either
                m_Locked = true;
                return LockState::Held;
            }
            if (error) *error = ErrnoText("Cannot open the cache lock", file);
            return LockState::Failed;
        }
    }
    if (::flock(m_LockFd, LOCK_EX | LOCK_NB) != 0) {
        // An interrupted call counts as Busy too, so the caller simply tries again instead of
        // seeing a failure.
        if (errno == EWOULDBLOCK || errno == EINTR) return LockState::Busy;
        if (error) *error = ErrnoText("Cannot lock the cache folder", m_Root);
        return LockState::Failed;
    }
    m_Locked = true;
    return LockState::Held;
}

// For name "Version", process 812 and counter 3 this gives "Version.812-3.part". IsResumablePart
// does not match that form, so the next Open removes such a file if it was left behind.
fs::path CacheStore::NewTempPath(const std::string& name) {
    std::uint64_t n = ++g_Unique;
    return TempDir() /
           (name + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part");
}

void CacheStore::Unlock() {
    std::lock_guard lock(m_Mutex);
    if (m_LockFd >= 0) ::close(m_LockFd);
    // Back to -1 so that the destructor does not close the descriptor twice and a later TryLock
    // opens the file afresh.
    m_LockFd = -1;
    m_Locked = false;
}

// IsResumablePart recognises exactly this ending; change the two together, or Open will delete
// parts that could be continued.
std::string CacheStore::PartFileName(const ManifestFile& file) {
    return file.Name + "." + ToHex(file.Sha).substr(0, 16) + ".part";
}

int CacheStore::OpenTempDir(const fs::path& dir, std::string* error) {
    // O_NOFOLLOW makes the open itself fail on a link, and the lstat below only picks the message.
    // The caller owns the returned descriptor.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && error) {
        struct stat st;
        if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            *error = "Cannot write '" + dir.string() + "': it is a symbolic link";
        else
            *error = ErrnoText("Cannot write", dir);
    }
    return fd;
}

namespace {
// A part file a later download can continue ("<name>.<16 hex digits>.part").
bool IsResumablePart(const std::string& name) {
    // A dot, 16 hex digits and ".part" make 22 characters. In "a.png.0123456789abcdef.part", 27
    // long, the dot is expected at index 5 and the digits at 6 to 21. A name of 22 characters or
    // fewer has nothing before the tail and is refused.
    constexpr std::size_t kTail = 1 + 16 + 5;
    if (name.size() <= kTail || name.compare(name.size() - 5, 5, ".part") != 0) return false;
    std::size_t at = name.size() - kTail;
    if (name[at] != '.') return false;
    for (std::size_t i = at + 1; i < at + 17; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(name[i]))
            return false;
    return true;
}
}  // namespace

std::string CacheStore::Open() {
    std::string lockError;
    // TryLock takes m_Mutex itself, so it must run before the lock_guard below; the mutex is not
    // recursive.
    switch (TryLock(&lockError)) {
        case LockState::Held: break;
        case LockState::Busy:
            return "The cache folder '" + m_Root.string() + "' is in use by another launcher";
        case LockState::Failed: return lockError;
    }
    std::lock_guard lock(m_Mutex);
    if (m_Open) return {};
    {
        // A linked Temp/ would send part files elsewhere: the link goes, never its target.
        struct stat st;
        // Must happen before MakeFolder, which would accept a link to a folder as a folder.
        if (::lstat(TempDir().c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(TempDir().c_str());
    }
    for (const fs::path& dir : {FilesDir(), TempDir(), ManifestsDir()})
        if (std::string made = MakeFolder(dir); !made.empty()) return made;
    // Left over from an interrupted run: never verified, so never used as they are. Part
    // files stay for a download to continue (it verifies them whole), unless long forgotten.
    std::error_code ec;
    const auto stale = fs::file_time_type::clock::now() - std::chrono::hours(24 * 14);
    for (auto it = fs::directory_iterator(TempDir(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        // Separate from ec, which controls the loop: a file that cannot be checked or removed does
        // not end the sweep.
        std::error_code e2;
        if (IsResumablePart(it->path().filename().string()) && it->is_regular_file(e2) &&
            fs::last_write_time(it->path(), e2) > stale)
            continue;
        fs::remove(it->path(), e2);
    }

    fs::path journal = m_Root / "Journal";
    // A journal that is missing or cannot be read is no error: the table starts empty and Verify
    // hashes the files again.
    if (auto text = ReadFile(journal, nullptr, 1ll << 32)) {
        m_Entries.reserve(text->size() / 100);
        std::string_view rest(*text);
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            if (end == std::string_view::npos) break;  // a line cut off by a crash
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            // Counts every complete line, also those skipped below or replaced by a later one,
            // because CompactJournal compares this number with the live entries.
            ++m_JournalLines;
            std::string_view f[4];
            std::size_t n = 0, start = 0;
            // Splits at tabs. A line with exactly three tabs leaves the loop by the break with n
            // at 3; fewer tabs stop it earlier and a fourth lets n reach 4, so the n != 3 test
            // rejects both.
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
            // The journal is read oldest line first, so the last line for a name wins.
            m_Entries.insert_or_assign(std::string(f[0]), e);
        }
    }
    if (auto text = ReadFile(SequenceFile(), nullptr, 64)) {
        std::uint64_t n = 0;
        // Parsing stops at the newline that AcceptSequence writes: "42\n" gives 42.
        auto [p, e] = std::from_chars(text->data(), text->data() + text->size(), n);
        if (e == std::errc()) m_AcceptedSequence = n;
    }
    m_JournalFd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // A read-only folder opens: it serves what it holds, and a download into it fails with
    // the reason when it makes its first file.
    if (m_JournalFd < 0 && !CannotWrite(errno))
        return ErrnoText("Cannot write the cache journal", journal);
    m_Open = true;
    return {};
}

std::uint64_t CacheStore::AcceptedSequence() const {
    std::lock_guard lock(m_Mutex);
    return m_AcceptedSequence;
}

std::string CacheStore::AcceptSequence(std::uint64_t sequence) {
    {
        std::lock_guard lock(m_Mutex);
        if (sequence <= m_AcceptedSequence) return {};
    }
    // Written without holding m_Mutex, so Holds and Missing do not wait for the disk. The value in
    // memory rises only after the save worked; after a failure the same sequence can be tried
    // again.
    std::string error = WriteAtomic(SequenceFile(), std::to_string(sequence) + "\n");
    if (!error.empty()) return error;
    std::lock_guard lock(m_Mutex);
    m_AcceptedSequence = std::max(m_AcceptedSequence, sequence);
    return {};
}

// The caller holds m_Mutex. Without a journal descriptor, as in a read-only folder, the entry
// lives in memory only. A failed write is not reported: the file is still held in this run, and
// the next run's Verify hashes it again.
void CacheStore::AppendJournal(const std::string& name, const Entry& e) {
    if (m_JournalFd < 0) return;
    std::string line = name + "\t" + std::to_string(e.Size) + "\t" + std::to_string(e.MTimeNs) +
                       "\t" + ToHex(e.Sha) + "\n";
    // One write of one line: appends from one process never interleave.
    if (Engine::WriteAll(m_JournalFd, line.data(), line.size())) ++m_JournalLines;
}

// Rewrites the journal with one line per live entry once superseded lines outweigh them. With 1000
// entries, 2256 lines are still left alone and 2257 trigger it; the constant keeps small journals
// from being rewritten often. The caller holds m_Mutex.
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
    // The data is synced before the rename, so the new journal does not take the old one's place
    // while its contents are still unwritten.
    bool ok = Engine::WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // On failure the old journal and its open descriptor stay in use, and nothing is lost.
    if (!ok || ::rename(tmp.c_str(), journal.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return;
    }
    // The old descriptor still refers to the replaced file; lines appended through it would
    // vanish, so the journal is opened again by name.
    if (m_JournalFd >= 0) ::close(m_JournalFd);
    m_JournalFd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    m_JournalLines = m_Entries.size();
}

void CacheStore::Verify(const PackageManifest& manifest) {
    // Held to the end, hashing included, so Holds, Missing and Record wait while this runs.
    std::lock_guard lock(m_Mutex);
    int dir = ::open(FilesDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    std::unique_ptr<int, void (*)(int*)> closeDir(&dir, [](int* d) { ::close(*d); });

    // One stat per file is most of the cost for a large manifest: spread it over threads.
    const std::size_t n = manifest.Files.size();
    std::vector<struct stat> stats(n);
    // Bytes rather than vector<bool>: the threads write neighbouring elements at the same time,
    // and packed bits would share memory between them.
    std::vector<std::uint8_t> present(n, 0);
    auto statRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            present[i] = ::fstatat(dir, manifest.Files[i].Name.c_str(), &stats[i], 0) == 0 &&
                         S_ISREG(stats[i].st_mode);
    };
    // One thread per 8192 files, from 1 to 8. For 20000 files that is 2: the pool thread takes
    // 10000 to 19999 and this one 0 to 9999. Below 16384 files no extra thread starts.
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
            // Compares the disk with the record, not with the manifest. An unchanged file recorded
            // under another hash keeps its entry, and Holds and Missing then report it as not
            // held.
            if (exists && st.st_size == it->second.Size && MTimeNs(st) == it->second.MTimeNs)
                continue;  // unchanged since it was verified
            m_Entries.erase(it);
        }
        if (!exists) continue;
        // A wrong size settles the matter without hashing; the file goes straight to the unlink
        // below.
        if (st.st_size == f.Size) {
            // On disk but not recorded (a run stopped between rename and journal, or the
            // file changed): it counts only once its hash matches.
            auto d = DigestFile(FilesDir() / f.Name, false);
            if (d && d->Size == f.Size && d->Sha == f.Sha) {
                // The modification time was read before the hashing, so a later change that alters
                // it shows up as a mismatch at the next Verify.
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
        // Indexes beyond the end of alsoHeld count as not marked, which is what lets it be empty.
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
    // The hash is taken from the manifest entry without reading the file, so the caller must have
    // verified it. The size comes from the disk; should it differ from the manifest's, Holds
    // answers false.
    Entry e{static_cast<std::int64_t>(st.st_size), MTimeNs(st), file.Sha};
    std::lock_guard lock(m_Mutex);
    m_Entries[file.Name] = e;
    AppendJournal(file.Name, e);
    return {};
}

void CacheStore::Forget(const std::string& name) {
    std::lock_guard lock(m_Mutex);
    // No journal line marks the removal. The old line can bring the entry back at the next Open,
    // and Verify drops it again when the file is gone.
    m_Entries.erase(name);
    std::error_code ec;
    fs::remove(FilePath(name), ec);
}

std::string CacheStore::WriteAtomic(const fs::path& dest, std::string_view bytes) {
    std::error_code ec;
    // Comparing sizes first avoids reading a file that cannot be equal. A missing dest sets ec and
    // goes on to the write.
    if (fs::file_size(dest, ec) == bytes.size() && !ec) {
        auto held = ReadFile(dest, nullptr, static_cast<std::int64_t>(bytes.size()));
        if (held && *held == bytes) return {};  // unchanged: nothing to write
    }
    // The result in ec is not looked at, since OpenTempDir fails with a text of its own when the
    // folder is not there.
    fs::create_directories(TempDir(), ec);
    fs::path tmp = NewTempPath(dest.filename().string());
    std::string dirError;
    int dirFd = OpenTempDir(TempDir(), &dirError);
    if (dirFd < 0) return dirError;
    // O_EXCL refuses a name that already exists, so the bytes always go into a new file.
    int fd = ::openat(dirFd, tmp.filename().c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ::close(dirFd);
    if (fd < 0) return ErrnoText("Cannot write", tmp);
    bool ok = Engine::WriteAll(fd, bytes.data(), bytes.size());
    // The text is built before close, which could overwrite errno.
    std::string error = ok ? std::string() : ErrnoText("Cannot write", tmp);
    ::close(fd);
    struct stat st;
    if (ok && (::stat(tmp.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(bytes.size()))) {
        ok = false;
        error = "Cannot write '" + tmp.string() + "': the written size does not match";
    }
    // The rename replaces dest in one step: a reader finds the old contents or the new, never a
    // mixture.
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
    // Closes the descriptor on every return below. It points at the local fd and is declared after
    // it, so it runs while fd still exists.
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    struct stat st;
    // Checked on the open descriptor, so the size belongs to the very file being read, and an
    // oversized one is refused before memory is allocated for it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        if (error)
            *error = "Cannot read '" + path.string() + "': not a regular file of a usable size";
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    // read may return fewer bytes than asked for, so it repeats until the buffer is full. A file
    // that shrank meanwhile gives 0, ends the loop early and yields none rather than a short text.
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
