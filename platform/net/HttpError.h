// The error an HTTP transfer ends with when it did not succeed: a connection error, a
// time-out, an error status (400 and above), a body that could not be taken in, or a request
// that could not be made. Its message is the client's error text, followed by a line end and
// the start of the response body when the server sent one: at most kBodyPrefixBytes of it,
// with control characters and backslashes escaped, so a hostile or broken server can neither
// fill a log with its answer nor write a line of its own into it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tarnwick/platform/engine/Hex.h"

namespace Platform::Net {

class HttpError : public std::runtime_error {
public:
    // The most of a body an error keeps (and the client receives of an error answer).
    static constexpr std::size_t kBodyPrefixBytes = 512;

    HttpError(std::string errorText, long status, std::string_view body)
        : std::runtime_error(body.empty() ? errorText : errorText + "\n" + Printable(body)),
          m_ErrorText(std::move(errorText)),
          m_Status(status),
          m_Body(body.substr(0, kBodyPrefixBytes)) {}

    // The client's own description: curl's error text, or the status line for an error status.
    const std::string& ErrorText() const { return m_ErrorText; }
    // The HTTP status, 0 when no response arrived.
    long Status() const { return m_Status; }
    // The first bytes of the body that arrived (at most kBodyPrefixBytes), unescaped.
    const std::string& Body() const { return m_Body; }

    // `bytes` cut to kBodyPrefixBytes, each control character (below 0x20, and 0x7F) written
    // as \n, \r, \t or \xHH, a backslash as \\; a cut text ends with "...".
    static std::string Printable(std::string_view bytes) {
        std::string out;
        std::string_view kept = bytes.substr(0, kBodyPrefixBytes);
        out.reserve(kept.size() + 16);
        for (char ch : kept) {
            auto c = static_cast<unsigned char>(ch);
            if (c == '\\') {
                out += "\\\\";
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                Engine::AppendHex(out, c);
            } else {
                out += ch;
            }
        }
        if (bytes.size() > kept.size()) out += "...";
        return out;
    }

private:
    std::string m_ErrorText;
    long m_Status;
    std::string m_Body;
};

}  // namespace Platform::Net
