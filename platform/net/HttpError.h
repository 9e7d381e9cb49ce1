// The error an HTTP transfer ends with when it did not succeed: a connection error, a
// time-out, an error status (400 and above), a body that could not be taken in, or a request
// that could not be made. Its message is the client's error text, followed by a line end and
// the response body when the server sent one.
#pragma once

#include <stdexcept>
#include <string>

namespace Platform::Net {

class HttpError : public std::runtime_error {
public:
    HttpError(std::string errorText, long status, std::string body)
        : std::runtime_error(body.empty() ? errorText : errorText + "\n" + body),
          m_ErrorText(std::move(errorText)),
          m_Status(status),
          m_Body(std::move(body)) {}

    // The client's own description: curl's error text, or the status line for an error status.
    const std::string& ErrorText() const { return m_ErrorText; }
    // The HTTP status, 0 when no response arrived.
    long Status() const { return m_Status; }
    // Whatever body bytes arrived.
    const std::string& Body() const { return m_Body; }

private:
    std::string m_ErrorText;
    long m_Status;
    std::string m_Body;
};

}  // namespace Platform::Net
