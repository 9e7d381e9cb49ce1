#include "tarnwick/launcher/services/VersionHelper.h"

#include <fmt/format.h>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Utf8.h"
#include "tarnwick/core/Utils.h"
#include "tarnwick/platform/engine/Json.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/net/HttpClient.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {
namespace {

using Platform::Engine::Log;

// Bytes as UTF-8 text: every malformed sequence (also an overlong form, a surrogate or a code
// point past U+10FFFF) becomes U+FFFD, as a UTF-8 decoder does.
std::string DecodeUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        char32_t cp = 0;
        std::size_t len = Tarnwick::Core::DecodeUtf8(bytes, i, cp);
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        bool ok = len == 1 ||
                  (len > 1 && cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF));
        if (ok) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

Platform::Tasks::Task<std::optional<Version>> VersionHelper::GetVersion() {
    if (auto patch = PatchHook::Find<"GameCode-VersionHelper-GetVersion0">())
        return patch->InvokeStatic<Platform::Tasks::Task<std::optional<Version>>>();
    return GetVersionBody();
}

Platform::Tasks::Task<std::optional<Version>> VersionHelper::GetVersionBody() {
    // Building the request is not guarded: it fails only when the configuration is unusable,
    // and then the operation ends with that error.
    const std::string url = GameConfig::ServerUrl() + kPath;
    const std::string text = GetRequestText();
    std::string body = fmt::format("{0}&s={1}", text, Sign(text));
    Scramble(body);

    try {
        Platform::Net::WebForm form;
        form.AddField("d", std::move(body));
        auto request = Platform::Net::HttpClient::PostForm(url, form, kTimeoutSeconds);
        Platform::Net::HttpResponse response = co_await request;
        if (!response.Error.empty()) {
            Log::Error("URL [" + url + "] error: " + response.Error);
            co_return std::nullopt;
        }
        std::string bytes = std::move(response.Body);
        Scramble(bytes);
        co_return Platform::Engine::Json::FromJson<Version>(DecodeUtf8(bytes));
    } catch (const Platform::Tasks::Cancelled&) {
        throw;  // the engine is going away: not a failed check
    } catch (const std::exception& e) {
        Log::Error("URL [" + url + "] exception: " + e.what());
        co_return std::nullopt;
    }
}

bool VersionHelper::IsNeedUpdateApk() {
    if (auto patch = PatchHook::Find<"GameCode-VersionHelper-IsNeedUpdateApk0">())
        return patch->InvokeStatic<bool>();
    std::optional<Version> server = GameConfig::ServerVersion();
    if (!server)
        throw Tarnwick::Core::NullReferenceError(
            "IsNeedUpdateApk needs GameConfig.ServerVersion to hold a record.");
    // Strictly below: build 5 against 5 needs no update, 5 against 6 does.
    return GameConfig::BundleVersion() < server->BundleVersion;
}

std::string VersionHelper::GetRequestText() {
    return fmt::format("b={0}&v={1}", ToString(GameConfig::GameBuildTarget()),
                       GameConfig::BundleVersion());
}

std::string VersionHelper::Sign(std::string_view text) {
    return Tarnwick::Core::Utils::GetMD5(text);
}

void VersionHelper::Scramble(std::string& bytes) {
    // The bytes are changed in place: a replacement gets them and returns their new content.
    if (auto patch = PatchHook::Find<"GameCode-VersionHelper-Scramble0">()) {
        bytes = patch->InvokeStatic<std::string>(bytes);
        return;
    }
    // Three bytes get the masks 3, 2, 1; with 256 bytes the first mask is 256 & 0xFF = 0. The
    // length stays the same, so a second pass uses the same masks and restores the bytes.
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^
                                     static_cast<unsigned char>((n - i) & 0xFF));
}

}  // namespace GameCode
