// Resources built into the application: files under the application's resource folder,
// addressed by a path without extension ("Config/BuildTarget" is Config/BuildTarget.txt,
// .json or .bytes, or the bare name). Reads never throw: a missing resource is empty.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Platform::Engine {

// A loaded text resource: its text and its raw bytes.
class TextAsset {
public:
    TextAsset() = default;
    TextAsset(std::string name, std::string bytes) : m_Name(std::move(name)), m_Bytes(std::move(bytes)) {}
    const std::string& Name() const { return m_Name; }
    const std::string& Text() const { return m_Bytes; }
    const std::string& Bytes() const { return m_Bytes; }

private:
    std::string m_Name;
    std::string m_Bytes;
};

class Resources {
public:
    // The resource folder (default: the "Resources" folder beside the executable, or the
    // TARNWICK_RESOURCES environment variable when set).
    static void SetRoot(const std::filesystem::path& root);
    static std::filesystem::path Root();

    // Loads a text resource by path; none when no such file exists or it cannot be read.
    static std::optional<TextAsset> LoadText(const std::string& path);
    // The file a path names, when it exists.
    static std::optional<std::filesystem::path> Locate(const std::string& path);
};

}  // namespace Platform::Engine
