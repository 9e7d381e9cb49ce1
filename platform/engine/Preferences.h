// Persistent string preferences: key-value pairs kept in a store file in the application's
// data folder (Application::PersistentDataPath()/preferences.json).
//
// Every write replaces the store file atomically (temporary file, flush to disk, rename), so
// a crash leaves either the old or the new store, never a torn one. A store file that cannot
// be read as a store is logged at error level once and read as what can be recovered of it:
// the pairs before the damage and every later line that holds one pair (a number or boolean
// value as its text), else as empty. Before the next write, the damaged file is renamed to
// "preferences.json.damaged-<UTC time>" beside the new store (never over another file) and
// the log says so at info level; when it cannot be renamed, nothing is written (logged at
// error level, the value kept in memory). The store is re-read whenever the data folder
// changes. Thread-safe.
#pragma once

#include <optional>
#include <string>

namespace Platform::Engine {

class Preferences {
public:
    // The stored value of `key`, or `defaultValue` when the key is not stored.
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    // Stores `value` under `key`; written to disk before this returns. Returns false (and logs
    // at error level) when the store could not be written; the value is then kept in memory.
    static bool SetString(const std::string& key, const std::string& value);
    static bool DeleteKey(const std::string& key);
    static bool DeleteAll();
    // Forgets what was read, so the next access reads the store file again (for a store that
    // changed outside this process, and for tests).
    static void Reload();
};

}  // namespace Platform::Engine
