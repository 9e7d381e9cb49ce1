#include "tarnwick/platform/engine/Preferences.h"

#include "tarnwick/platform/engine/WriteAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Log.h"

namespace Platform::Engine {
namespace {

constexpr const char* kStoreName = "preferences.json";

struct Store {
    std::mutex mutex;
    std::optional<std::filesystem::path> loadedFrom;  // none: not read yet
    std::map<std::string, std::string> values;
};

Store& S() {
    static Store* s = new Store();  // outlives every static user at exit
    return *s;
}

std::filesystem::path StorePath() {
    return Application::PersistentDataPath() / kStoreName;
}

// Reads the store file into `out`; an absent file is an empty store.
void ReadStore(const std::filesystem::path& path, std::map<std::string, std::string>& out) {
    out.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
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
        out.clear();
        Log::Error("Preferences: the store " + path.string() +
                   " is damaged and is read as empty; the next write replaces it");
    }
}

// Loads the store when the data folder changed or nothing was read yet. Caller holds the lock.
std::map<std::string, std::string>& Values(Store& s) {
    auto path = StorePath();
    if (!s.loadedFrom || *s.loadedFrom != path) {
        ReadStore(path, s.values);
        s.loadedFrom = path;
    }
    return s.values;
}


// Writes the whole store: temporary file, fsync, rename, then fsync of the folder.
bool Persist(const Store& s) {
    const std::filesystem::path path = *s.loadedFrom;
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
    Values(s)[key] = value;
    return Persist(s);
}

bool Preferences::DeleteKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (Values(s).erase(key) == 0) return true;
    return Persist(s);
}

bool Preferences::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    Values(s).clear();
    return Persist(s);
}

void Preferences::Reload() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.loadedFrom.reset();
    s.values.clear();
}

}  // namespace Platform::Engine
