#include "tarnwick/platform/net/HttpClient.h"

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/net/HttpError.h"
#include "tarnwick/platform/net/TransferEngine.h"
#include "tarnwick/platform/tasks/Completion.h"

namespace Platform::Net {
namespace {

// Collects a response in memory on the transfer thread and hands its end to the main thread.
class ResponseSink : public TransferSink {
public:
    explicit ResponseSink(Tasks::Completion<HttpResponse> done) : m_Done(std::move(done)) {}

    bool OnData(const char* data, std::size_t size) override {
        m_Body.append(data, size);
        return true;
    }

    void OnEnd(const TransferResult& r) override {
        auto done = m_Done;
        if (r.End == TransferEnd::Cancelled) {
            Engine::Engine::Post(
                [done]() mutable { done.SetError(std::make_exception_ptr(Tasks::Cancelled())); });
            return;
        }
        if (r.End == TransferEnd::Ok) {
            auto response = std::make_shared<HttpResponse>(HttpResponse{r.Status, {}, std::move(m_Body)});
            Engine::Engine::Post([done, response]() mutable { done.SetResult(std::move(*response)); });
            return;
        }
        std::string text = r.Error;
        std::string_view body = r.ErrorBody;
        if (r.End == TransferEnd::TooLarge)
            text = "Response body larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes";
        else if (r.End != TransferEnd::ErrorStatus)
            body = std::string_view(m_Body).substr(0, HttpError::kBodyPrefixBytes + 1);
        auto error = std::make_exception_ptr(HttpError(text, r.Status, body));
        Engine::Engine::Post([done, error]() mutable { done.SetError(error); });
    }

private:
    Tasks::Completion<HttpResponse> m_Done;
    std::string m_Body;
};

}  // namespace

Tasks::Task<HttpResponse> HttpClient::Send(HttpRequest request) {
    Tasks::Completion<HttpResponse> done;
    TransferRequest t;
    t.Url = std::move(request.Url);
    t.Post = true;
    t.Body = std::move(request.Body);
    t.ContentType = std::move(request.ContentType);
    t.MaxBytes = static_cast<std::int64_t>(kMaxBodyBytes);
    if (request.TimeoutSeconds > 0) t.Limits.TimeoutMs = request.TimeoutSeconds * 1000L;
    t.Limits.ConnectTimeoutMs = 0;  // within the whole time-out, as before
    auto sink = std::make_shared<ResponseSink>(done);
    TransferEngine::Start(std::move(t), std::move(sink));
    HttpResponse response = co_await done;
    co_return response;
}

Tasks::Task<HttpResponse> HttpClient::PostForm(std::string url, const WebForm& form,
                                               int timeoutSeconds) {
    HttpRequest request;
    request.Url = std::move(url);
    request.ContentType = WebForm::kContentType;
    // This is no coroutine: the form is encoded before the call returns, so `form` need not
    // outlive it.
    request.Body = form.Encode();
    request.TimeoutSeconds = timeoutSeconds;
    return Send(std::move(request));
}

int HttpClient::InFlight() {
    return TransferEngine::InFlight();
}

}  // namespace Platform::Net
