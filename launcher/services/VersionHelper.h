// Client of the version service: asks for the current version record with one signed,
// scrambled form POST, and tells whether the service's application build is newer.
//
// Protocol (both directions): the request text "b={target}&v={build}" is signed with the MD5
// of its UTF-8 bytes as 32 lower-case hex digits, giving the body "{text}&s={signature}"; the
// body's N bytes are scrambled (byte i XOR the low 8 bits of N - i) and sent as the single
// form field "d" to {ServerUrl}/get_server_list. The answer's bytes are unscrambled by the
// same rule, N being their count, and read as a JSON Version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/launcher/services/Version.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class VersionHelper {
public:
    static constexpr const char* kPath = "/get_server_list";
    static constexpr int kTimeoutSeconds = 5;

    VersionHelper() = delete;

    // Asks the service; start on the main thread. Completes (on the main thread) with the
    // record, or with none when the request fails in any way: no connection, the time-out, an
    // error status, an empty, unreadable or non-JSON answer (each logged at error level as
    // "URL [address] exception: message", or "URL [address] error: text" when a finished
    // request reports an error text; an empty answer is not logged). Fails with the
    // configuration's error when GameConfig is unusable, and with Tasks::Cancelled when the
    // engine is reset during the request. Writes nothing shared.
    static Platform::Tasks::Task<std::optional<Version>> GetVersion();

    // True when GameConfig::BundleVersion is below the answer's BundleVersion. Only while
    // GameConfig::ServerVersion holds a record; otherwise a NullReferenceError.
    static bool IsNeedUpdateApk();

    // ---- the protocol's pieces ----
    // The request text and its signature are a format and a digest and carry no patch hook;
    // the scramble rule carries one.
    // "b={GameBuildTarget name, or its number}&v={BundleVersion}".
    static std::string GetRequestText();
    // MD5 of the bytes as 32 lower-case hexadecimal digits.
    static std::string Sign(std::string_view text);
    // Scrambles or unscrambles in place (the rule is its own inverse); any length.
    static void Scramble(std::string& bytes);

private:
    static Platform::Tasks::Task<std::optional<Version>> GetVersionBody();
};

}  // namespace GameCode
