#include "tarnwick/platform/engine/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/WriteAll.h"

namespace Platform::Engine {
namespace {

constexpr const char* kStoreName = "preferences.json";

struct Store {
    std::mutex mutex;
    std::optional<std::filesystem::path> loadedFrom;  // none: not read yet
    std::map<std::string, std::string> values;
    bool damaged = false;  // the file at loadedFrom is damaged and not yet kept aside
};

Store& S() {
    static Store* s = new Store();  // outlives every static user at exit
    return *s;
}

std::filesystem::path StorePath() {
    return Application::PersistentDataPath() / kStoreName;
}

// Collects the top-level pairs of a store's text up to the first error: a string value as it
// is, a number or boolean as its text; nested values are skipped.
class PairCollector : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit PairCollector(std::map<std::string, std::string>& out) : m_Out(out) {}

    bool StoppedByError() const { return m_Error; }
    std::size_t ErrorPosition() const { return m_ErrorPosition; }

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool value) override { return Scalar(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override {
        return Scalar(std::to_string(value).c_str());
    }
    bool number_unsigned(number_unsigned_t value) override {
        return Scalar(std::to_string(value).c_str());
    }
    bool number_float(number_float_t, const string_t& text) override {
        return Scalar(text.c_str());
    }
    bool string(string_t& value) override { return Scalar(value.c_str(), value.size()); }
    bool binary(binary_t&) override { return Scalar(nullptr); }
    bool start_object(std::size_t) override {
        m_HaveKey = false;
        ++m_Depth;
        return true;
    }
    bool key(string_t& key) override {
        if (m_Depth == 1) {
            m_Key = key;
            m_HaveKey = true;
        }
        return true;
    }
    bool end_object() override {
        --m_Depth;
        return true;
    }
    bool start_array(std::size_t) override {
        if (m_Depth == 0) return false;  // not a store: nothing in it is a pair
        m_HaveKey = false;
        ++m_Depth;
        return true;
    }
    bool end_array() override {
        --m_Depth;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        m_Error = true;
        m_ErrorPosition = position;
        return false;
    }

private:
    bool Scalar(const char* text, std::size_t size = std::string::npos) {
        if (m_Depth == 1 && m_HaveKey && text != nullptr)
            m_Out[m_Key] = size == std::string::npos ? std::string(text) : std::string(text, size);
        m_HaveKey = false;
        return true;
    }

    std::map<std::string, std::string>& m_Out;
    int m_Depth = 0;
    std::string m_Key;
    bool m_HaveKey = false;
    bool m_Error = false;
    std::size_t m_ErrorPosition = 0;
};

// What can still be read of a damaged store: the pairs before the damage, then every later
// line that holds one pair on its own (the store is written one pair per line).
std::map<std::string, std::string> Recover(const std::string& text) {
    std::map<std::string, std::string> out;
    PairCollector collector(out);
    nlohmann::json::sax_parse(text, &collector, nlohmann::json::input_format_t::json, true);
    if (!collector.StoppedByError()) return out;
    std::size_t start = text.find('\n', std::min(collector.ErrorPosition(), text.size()));
    while (start != std::string::npos && start < text.size()) {
        std::size_t end = text.find('\n', start + 1);
        std::string line =
            text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        start = end;
        std::size_t last = line.find_last_not_of(" \t\r,");
        if (last == std::string::npos) continue;
        line.erase(last + 1);
        std::map<std::string, std::string> pair;
        PairCollector one(pair);
        if (nlohmann::json::sax_parse("{" + line + "}", &one, nlohmann::json::input_format_t::json,
                                      true) &&
            pair.size() == 1)
            out[pair.begin()->first] = pair.begin()->second;
    }
    return out;
}

std::string KeyList(const std::map<std::string, std::string>& values) {
    std::string list;
    for (const auto& entry : values) list += (list.empty() ? "" : ", ") + entry.first;
    return list;
}

// Reads the store file into `out`; an absent file is an empty store. Returns false when the
// file is damaged (then `out` holds what could be recovered of it).
bool ReadStore(const std::filesystem::path& path, std::map<std::string, std::string>& out) {
    out.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    bool ok = in.good() || in.eof();
    if (ok && j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if (!v.is_string()) {
                ok = false;
                break;
            }
            out[k] = v.get<std::string>();
        }
    } else {
        ok = false;
    }
    if (!ok) {
        out = Recover(text.str());
        std::string recovered =
            out.empty() ? "" : " except for the keys it could recover (" + KeyList(out) + ")";
        Log::Error("Preferences: the store " + path.string() + " is damaged and is read as empty" +
                   recovered + "; it is kept beside the new store before anything is written");
    }
    return ok;
}

// "20261230T190856Z": the time in a kept file's name.
std::string TimeStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Renames the damaged store to "<store>.damaged-<time>" (with "-2", "-3", ... when that name
// is taken), never over another file. An already absent store needs nothing.
bool KeepDamaged(const std::filesystem::path& path) {
    const std::string base = path.string() + ".damaged-" + TimeStamp();
    for (int n = 1; n < 1000; ++n) {
        std::string kept = n == 1 ? base : base + "-" + std::to_string(n);
        int done = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE);
        if (done != 0 && errno == EINVAL) {  // a file system without the no-replace rename
            std::error_code ec;
            if (std::filesystem::exists(kept, ec)) continue;
            done = ::rename(path.c_str(), kept.c_str());
        }
        if (done == 0) {
            Log::Info("Preferences: the damaged store " + path.string() + " was kept as " + kept);
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno == ENOENT) return true;
        Log::Error("Preferences: cannot keep the damaged store " + path.string() + " as " + kept +
                   ": " + std::strerror(errno) + "; nothing is written");
        return false;
    }
    Log::Error("Preferences: cannot find a free name to keep the damaged store " + path.string() +
               "; nothing is written");
    return false;
}

// Loads the store when the data folder changed or nothing was read yet. Caller holds the lock.
std::map<std::string, std::string>& Values(Store& s) {
    auto path = StorePath();
    if (!s.loadedFrom || *s.loadedFrom != path) {
        s.damaged = !ReadStore(path, s.values);
        s.loadedFrom = path;
    }
    return s.values;
}

// Writes the whole store: temporary file, fsync, rename, then fsync of the folder. A damaged
// store file is first kept aside; when that fails nothing is written.
bool Persist(Store& s) {
    const std::filesystem::path path = *s.loadedFrom;
    if (s.damaged) {
        if (!KeepDamaged(path)) return false;
        s.damaged = false;
    }
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : s.values) j[k] = v;
    // Values are byte strings; bytes that are not UTF-8 are written replaced rather than
    // failing the write.
    const std::string bytes = j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    const std::string tmp = path.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        Log::Error("Preferences: cannot write " + path.string() + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto& values = Values(s);
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

bool Preferences::HasKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return Values(s).count(key) > 0;
}

bool Preferences::SetString(const std::string& key, const std::string& value) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // The map changes before the write, so after a failed write the next successful one, for
    // whichever key, carries this value too.
    Values(s)[key] = value;
    return Persist(s);
}

bool Preferences::DeleteKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // Removing an absent key is a success and leaves the disk untouched.
    if (Values(s).erase(key) == 0) return true;
    return Persist(s);
}

bool Preferences::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // Going through Values matters even though the map is emptied, because it sets loadedFrom,
    // which Persist dereferences.
    Values(s).clear();
    return Persist(s);
}

void Preferences::Reload() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.loadedFrom.reset();
    s.values.clear();
    s.damaged = false;
}

}  // namespace Platform::Engine
