// The process's one transfer engine: a single libcurl multi loop on one thread (the
// runtime's Transfers service, engine/Runtime.h) that runs every transfer of the platform
// layers: the HTTP client's requests, the asset manager's version and manifest fetches and
// the downloader's files. This file is the only place that makes a libcurl multi handle
// (scripts/check-single-multi.sh keeps it so).
//
// A transfer hands what it receives to its sink. Every sink call runs on the transfer
// thread, in this order: OnResponse once (when the final response's body begins, or not at
// all), OnData for each block of body bytes, then OnEnd exactly once; after OnEnd the engine
// lets go of the sink. A sink may start further transfers from its calls. The one exception
// to the thread rule: Start during Engine::Reset or on a stopping engine ends the transfer at
// once, with OnEnd(Cancelled) on the calling thread.
//
// Limits of a try (TransferLimits): nothing received for StallMs ends it (a dead host that
// accepts and says nothing, a stream that stops); once SlowGraceMs have passed, an average
// rate since the start below MinBytesPerSecond ends it (a host that trickles); TimeoutMs
// bounds the whole transfer. docs/transfers.md gives the values the layers use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform::Net {

struct TransferLimits {
    long ConnectTimeoutMs = 10000;
    long TimeoutMs = 0;  // the whole transfer; 0: none
    long StallMs = 0;    // nothing received (headers or body) for this long; 0: none
    long SlowGraceMs = 0;
    std::int64_t MinBytesPerSecond = 0;  // 0: no rate floor
};

struct TransferRequest {
    std::string Url;           // http or https, redirects followed
    bool Post = false;         // POST Body (with ContentType when not empty); else GET
    std::string Body;
    std::string ContentType;
    std::int64_t MaxBytes = 0;   // a body announced or received beyond this ends it (an
                                 // answered range counts from byte 0); 0: none
    std::int64_t RangeFrom = 0;  // > 0: asks for the body from that byte on
    TransferLimits Limits;
};

enum class TransferEnd {
    Ok,           // the response arrived in full with a status below 400
    ErrorStatus,  // a status of 400 and above (ErrorBody holds the body's start)
    TooLarge,     // more than MaxBytes
    Stalled,      // nothing received for StallMs
    TooSlow,      // below MinBytesPerSecond after SlowGraceMs
    Refused,      // the sink's OnResponse or OnData returned false
    Failed,       // anything else: connection, time-out, protocol (Error says what)
    Cancelled,    // Cancel, or the engine stopped
};

struct TransferResult {
    TransferEnd End = TransferEnd::Failed;
    long Status = 0;          // the final response's status; 0 when none arrived
    std::string StatusLine;   // e.g. "HTTP/1.1 404 Not Found"; empty when none arrived
    std::string Error;        // a description for every end but Ok
    std::string ErrorBody;    // for ErrorStatus: the body's first HttpError::kBodyPrefixBytes
                              // and one byte more when it went on
    std::int64_t Received = 0;  // body bytes handed to OnData
    bool Resumed = false;     // the host answered the range (206 from RangeFrom)
};

class TransferSink {
public:
    virtual ~TransferSink() = default;
    // The final response begins: its status (below 400) and whether it continues from
    // RangeFrom. False ends the transfer as Refused.
    virtual bool OnResponse(long status, bool resumed) {
        (void)status;
        (void)resumed;
        return true;
    }
    // Body bytes; false ends the transfer as Refused.
    virtual bool OnData(const char* data, std::size_t size) = 0;
    virtual void OnEnd(const TransferResult& result) = 0;
};

class TransferEngine {
public:
    using Id = std::uint64_t;

    // Starts a transfer; any thread. The engine (and its thread) starts on first use.
    static Id Start(TransferRequest request, std::shared_ptr<TransferSink> sink);
    // Ends a transfer that is still running with OnEnd(Cancelled) on the transfer thread;
    // nothing for one that has ended. Any thread.
    static void Cancel(Id id);
    // Runs `work` on the transfer thread at its next turn (a layer's bookkeeping that must not
    // race its sinks). During Engine::Reset it runs at once on the calling thread; work queued
    // when the engine stops still runs, on the transfer thread, before the thread ends.
    static void RunOnLoop(std::function<void()> work);
    // Transfers started and not yet ended.
    static int InFlight();
};

}  // namespace Platform::Net
