#include "tarnwick/launcher/ui/PatcherLangTextRes.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Utf8.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {
namespace {

using Platform::Engine::Log;

using Tarnwick::Core::AppendUtf8;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly `digits` hexadecimal digits at `s[at]`; none when there are fewer.
std::optional<std::uint32_t> Hex(std::string_view s, std::size_t at, int digits) {
    if (at + digits > s.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (int k = 0; k < digits; ++k) {
        int d = HexValue(s[at + k]);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

bool IsWordChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Decodes the escapes of one line (see the header); none for an invalid escape.
std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::uint32_t pendingHigh = 0;  // a \u high surrogate waiting for its low half
    auto flushHigh = [&] {
        if (pendingHigh) AppendUtf8(out, 0xFFFD);
        pendingHigh = 0;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c != '\\') {
            flushHigh();
            out += c;
            ++i;
            continue;
        }
        if (i + 1 == s.size()) break;  // a backslash at the end of the line is dropped
        char e = s[i + 1];
        i += 2;
        if (e == 'u') {
            auto v = Hex(s, i, 4);
            if (!v) return std::nullopt;
            i += 4;
            if (*v >= 0xDC00 && *v <= 0xDFFF && pendingHigh) {
                AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (*v - 0xDC00));
                pendingHigh = 0;
            } else {
                flushHigh();
                if (*v >= 0xD800 && *v <= 0xDBFF)
                    pendingHigh = *v;
                else
                    AppendUtf8(out, (*v >= 0xDC00 && *v <= 0xDFFF) ? 0xFFFD : *v);
            }
            continue;
        }
        flushHigh();
        static constexpr std::string_view kSimple = "abefnrtv";
        static constexpr char kSimpleCodes[] = {7, 8, 27, 12, 10, 13, 9, 11};
        if (auto at = kSimple.find(e); at != std::string_view::npos) {
            out += kSimpleCodes[at];
        } else if (e == 'x') {
            auto v = Hex(s, i, 2);
            if (!v) return std::nullopt;
            i += 2;
            AppendUtf8(out, *v);
        } else if (e >= '0' && e <= '7') {
            std::uint32_t v = static_cast<std::uint32_t>(e - '0');
            for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k, ++i)
                v = v * 8 + static_cast<std::uint32_t>(s[i] - '0');
            AppendUtf8(out, v & 0xFF);
        } else if (e == 'c') {
            if (i == s.size()) return std::nullopt;
            char l = s[i];
            if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
            if (!((l >= 'A' && l <= 'Z') || l == '@' || (l >= '[' && l <= '_')))
                return std::nullopt;
            out += static_cast<char>(l - 64);
            ++i;
        } else if (IsWordChar(e)) {
            return std::nullopt;
        } else {
            out += e;  // also the first byte of a non-ASCII character; the rest follows as is
        }
    }
    flushHigh();
    return out;
}

// Decodes a line; an invalid escape is logged and the line kept as written.
std::string DecodeLine(std::string_view line) {
    if (auto decoded = Unescape(line)) return std::move(*decoded);
    Log::Error("Invalid escape in language text, kept as written: " + std::string(line));
    return std::string(line);
}

// Cuts text at "\r\n", "\n" and "\r", dropping empty lines.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        if (i > start) lines.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

}  // namespace

std::string PatcherLangTextRes::Section::operator[](int index) const {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLangTextRes-Section-get_Item0">())
        return patch->Invoke<std::string>(this, index);
    if (index < 0)
        throw Tarnwick::Core::ArgumentError(
            "Index was out of range. Must be non-negative and less than the size of the "
            "collection. (Parameter 'index')");
    if (static_cast<std::size_t>(index) < textArray.size()) return textArray[index];
    return fmt::format("{0}_{1}", name, index);
}

void PatcherLangTextRes::Init(const Platform::Engine::TextAsset* resource) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLangTextRes-Init0">())
        return patch->Invoke<void>(this, resource);
    sectionList = LoadText(resource);
}

std::optional<std::vector<PatcherLangTextRes::Section>> PatcherLangTextRes::LoadText(
    const Platform::Engine::TextAsset* resource) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLangTextRes-LoadText0">())
        return patch->InvokeStatic<std::optional<std::vector<Section>>>(resource);
    if (!resource) {
        Log::Error("PatcherLangTextRes.LoadText: the given text resource is a null reference");
        return std::nullopt;
    }
    std::vector<Section> sections;
    for (const auto& m : kPatcherTextResMembers)
        sections.push_back(Section{std::string(m.Name), {}});
    Section* current = &sections.back();
    for (std::string_view line : Lines(resource->Text())) {
        if (line.front() != '[') {
            current->textArray.push_back(DecodeLine(line));
            continue;
        }
        auto close = line.find(']');
        if (close == std::string_view::npos) continue;
        std::string name = DecodeLine(line.substr(1, close - 1));
        if (name.empty()) continue;
        for (Section& s : sections)
            if (s.name == name) current = &s;
    }
    return sections;
}

const PatcherLangTextRes::Section* PatcherLangTextRes::operator[](
    PatcherTextResEnum section) const {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLangTextRes-get_Item0">())
        return patch->Invoke<const Section*>(this, section);
    auto n = static_cast<std::int32_t>(section);
    if (n < 0) throw Tarnwick::Core::IndexOutOfRangeError();
    if (!sectionList || static_cast<std::size_t>(n) >= sectionList->size()) return nullptr;
    return &(*sectionList)[n];
}

const PatcherLangTextRes::Section* PatcherLangTextRes::operator[](int section) const {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLangTextRes-get_Item1">())
        return patch->Invoke<const Section*>(this, section);
    if (section < 0) throw Tarnwick::Core::IndexOutOfRangeError();
    if (!sectionList || static_cast<std::size_t>(section) >= sectionList->size()) {
        Log::Error("Not implement: " + std::to_string(section));
        return nullptr;
    }
    return &(*sectionList)[section];
}

bool PatcherLangTextRes::IsValid(PatcherTextResEnum section) const {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLangTextRes-IsValid0">())
        return patch->Invoke<bool>(this, section);
    auto n = static_cast<std::int32_t>(section);
    return n >= 0 && sectionList && static_cast<std::size_t>(n) < sectionList->size();
}

}  // namespace GameCode
