#include "tarnwick/launcher/services/VersionHelper.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Json.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/net/HttpClient.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {
namespace {

using Platform::Engine::Log;

// Bytes as UTF-8 text: every malformed sequence becomes U+FFFD, as a UTF-8 decoder does.
std::string DecodeUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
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
        Platform::Net::HttpResponse response =
            co_await Platform::Net::HttpClient::PostForm(url, form, kTimeoutSeconds);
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
    return GameConfig::BundleVersion() < server->BundleVersion;
}

std::string VersionHelper::GetRequestText() {
    if (auto patch = PatchHook::Find<"GameCode-VersionHelper-GetRequestText0">())
        return patch->InvokeStatic<std::string>();
    return fmt::format("b={0}&v={1}", ToString(GameConfig::GameBuildTarget()),
                       GameConfig::BundleVersion());
}

std::string VersionHelper::Sign(std::string_view text) {
    if (auto patch = PatchHook::Find<"GameCode-VersionHelper-Sign0">())
        return patch->InvokeStatic<std::string>(text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw Tarnwick::Core::Error("MD5 digest failed");
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

void VersionHelper::Scramble(std::string& bytes) {
    // The bytes are changed in place: a replacement gets them and returns their new content.
    if (auto patch = PatchHook::Find<"GameCode-VersionHelper-Scramble0">()) {
        bytes = patch->InvokeStatic<std::string>(bytes);
        return;
    }
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^
                                     static_cast<unsigned char>((n - i) & 0xFF));
}

}  // namespace GameCode
