#include "tarnwick/platform/net/HttpClient.h"

#include "tarnwick/platform/net/internal/TransferWorker.h"
#include "tarnwick/platform/tasks/Completion.h"

namespace Platform::Net {

Tasks::Task<HttpResponse> HttpClient::Send(HttpRequest request) {
    Tasks::Completion<HttpResponse> done;
    internal::TransferWorker::Instance().Submit(std::move(request), done);
    HttpResponse response = co_await done;
    co_return response;
}

Tasks::Task<HttpResponse> HttpClient::PostForm(std::string url, const WebForm& form,
                                               int timeoutSeconds) {
    HttpRequest request;
    request.Url = std::move(url);
    request.ContentType = WebForm::kContentType;
    request.Body = form.Encode();
    request.TimeoutSeconds = timeoutSeconds;
    return Send(std::move(request));
}

int HttpClient::InFlight() {
    return internal::TransferWorker::Instance().InFlight();
}

}  // namespace Platform::Net
