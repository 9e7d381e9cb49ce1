#include "tarnwick/platform/engine/Resources.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace Platform::Engine {
namespace {
std::mutex g_Mutex;
std::optional<std::filesystem::path> g_Root;

std::filesystem::path DefaultRoot() {
    if (const char* env = std::getenv("TARNWICK_RESOURCES")) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the executable's path, the folder is taken relative to the working directory.
    if (ec) return "Resources";
    return exe.parent_path() / "Resources";
}

// Compares whole components: "a/../b" is refused, while "a..b" passes.
bool SafeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}
}  // namespace

void Resources::SetRoot(const std::filesystem::path& root) {
    std::lock_guard lock(g_Mutex);
    g_Root = root;
}

std::filesystem::path Resources::Root() {
    std::lock_guard lock(g_Mutex);
    if (!g_Root) g_Root = DefaultRoot();
    return *g_Root;
}

std::optional<std::filesystem::path> Resources::Locate(const std::string& path) {
    if (!SafeRelative(path)) return std::nullopt;
    auto base = Root() / path;
    // The order decides between files sharing a name: the exact name wins, then .txt, .json and
    // .bytes.
    for (const char* ext : {"", ".txt", ".json", ".bytes"}) {
        std::filesystem::path p = base;
        // Appends rather than replacing an extension, so "a.b" is tried as "a.b.txt".
        p += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<TextAsset> Resources::LoadText(const std::string& path) {
    auto file = Locate(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    // The asset's name comes from the requested path: "Config/BuildTarget" gives "BuildTarget",
    // whichever extension matched.
    return TextAsset(std::filesystem::path(path).filename().string(), buf.str());
}

}  // namespace Platform::Engine
