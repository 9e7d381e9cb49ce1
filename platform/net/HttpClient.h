// HTTP client: POSTs awaited by coroutines while frames go on.
//
// A transfer runs on the process's one transfer engine (net/TransferEngine.h); its end is
// handed to the main thread with Engine::Post, so the awaiting coroutine always resumes on the main thread
// at a frame's update step, never inside the call that started it.
//
// Outcomes of `co_await HttpClient::Send(...)`:
//   - a response with status below 400: the HttpResponse (Error is empty);
//   - a connection error, the time-out, an error status, a body larger than kMaxBodyBytes, or
//     an address that is not http or https: the wait throws HttpError (its text carries at
//     most the escaped start of the body, HttpError.h);
//   - Engine::Reset while the transfer is in flight: the transfer is aborted and the wait
//     throws Tasks::Cancelled (the reset stops the runtime's transfer engine, so Reset never
//     hangs).
#pragma once

#include <cstddef>
#include <string>

#include "tarnwick/platform/net/WebForm.h"
#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Net {

struct HttpResponse {
    long Status = 0;    // the HTTP status
    std::string Error;  // the client's error text; empty for a finished transfer
    std::string Body;   // the response body's bytes
};

struct HttpRequest {
    std::string Url;          // http or https address
    std::string ContentType;  // sent as Content-Type when not empty
    std::string Body;         // the request body's bytes (a POST)
    int TimeoutSeconds = 0;   // for the whole transfer; 0 or less: none
};

class HttpClient {
public:
    // Responses larger than this end the transfer with an HttpError.
    static constexpr std::size_t kMaxBodyBytes = 64u << 20;

    // POSTs the request body. Start on the main thread.
    static Tasks::Task<HttpResponse> Send(HttpRequest request);

    // POSTs the form's encoded fields as "application/x-www-form-urlencoded".
    static Tasks::Task<HttpResponse> PostForm(std::string url, const WebForm& form,
                                              int timeoutSeconds);

    // Transfers submitted and not yet ended (handed back or aborted); for tests.
    static int InFlight();
};

}  // namespace Platform::Net
