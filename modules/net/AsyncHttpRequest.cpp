// Building an HTTP request and handing it to a queue.
#include <net/AsyncHttpRequest.h>

#include <net/AsyncHttpRequestImpl.h>
#include <net/HttpTaskQueue.h>

#include <lang/Strings.h>

#include <strings.h>

#include <algorithm>

namespace net {

// Builds a request step by step and hands it to a queue. The constructor fills a request record,
// and the setters add headers, cookies, body and callbacks to the same heap block, returning the
// object so that calls can be chained. Cookies wait in a separate map until the queue's submit
// merges them through applyCookieHeader. The comparison here gives that map its key rule: "SID"
// and "sid" are one entry, while "a" sorts before "ab" because the first letter ties and 1 < 2.
bool CookieNameLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    const int c = ::strncasecmp(a.data(), b.data(), n);
    if (c != 0) return c < 0;
    return a.size() < b.size();
}

void applyCookieHeader(detail::UrlRequest& request, const RequestCookies& cookies) {
    for (const auto& cookie : cookies) {
        const std::string item = lang::format("%s=%s", cookie.first.c_str(), cookie.second.c_str());
        // Looked up afresh for each cookie, since the previous round may have created the field.
        // The joined text is a new string, so the old value is read before setValue replaces it.
        const std::string* existing = request.value("Cookie");
        request.setValue("Cookie", existing ? lang::format("%s; %s", existing->c_str(), item.c_str()) : item);
    }
}

AsyncHttpRequest::AsyncHttpRequest(HttpMethod method, const std::string& url, long long timeoutMs)
    : method_(method), impl_(new AsyncHttpRequestImpl) {
    impl_->request.reset(new detail::UrlRequest);
    impl_->request->method = methodString(method);
    impl_->request->url = url;
    impl_->request->handleCookies = true;
    // Milliseconds become seconds: 2500 gives 2.5. The queue also uses this number as its session
    // key.
    impl_->request->timeoutInterval = static_cast<double>(timeoutMs) * 0.001;
}

// Defaulted here, where AsyncHttpRequestImpl is a complete type, because unique_ptr needs that to
// delete it.
AsyncHttpRequest::~AsyncHttpRequest() = default;
AsyncHttpRequest::AsyncHttpRequest(AsyncHttpRequest&& other) noexcept = default;
AsyncHttpRequest& AsyncHttpRequest::operator=(AsyncHttpRequest&& other) noexcept = default;

AsyncHttpRequest AsyncHttpRequest::get(const std::string& url, long long timeoutMs) {
    return AsyncHttpRequest(GET, url, timeoutMs);
}
AsyncHttpRequest AsyncHttpRequest::head(const std::string& url, long long timeoutMs) {
    return AsyncHttpRequest(HEAD, url, timeoutMs);
}
AsyncHttpRequest AsyncHttpRequest::post(const std::string& url, long long timeoutMs) {
    return AsyncHttpRequest(POST, url, timeoutMs);
}
AsyncHttpRequest AsyncHttpRequest::put(const std::string& url, long long timeoutMs) {
    return AsyncHttpRequest(PUT, url, timeoutMs);
}
AsyncHttpRequest AsyncHttpRequest::del(const std::string& url, long long timeoutMs) {
    return AsyncHttpRequest(DELETE, url, timeoutMs);
}

AsyncHttpRequest& AsyncHttpRequest::setHeader(const std::string& name, const std::string& value) {
    // impl_ is null after a move and the record is null after submit; in both cases the call
    // changes nothing.
    if (impl_ && impl_->request) impl_->request->setValue(name, value);
    return *this;
}

AsyncHttpRequest& AsyncHttpRequest::addHeader(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos) setHeader(line.substr(0, colon), line.substr(colon + 1));
    return *this;
}

AsyncHttpRequest& AsyncHttpRequest::setCookie(const std::string& name, const std::string& value) {
    if (impl_) {
        // Erased first because emplace would keep an existing entry, and assigning to it would
        // keep the old spelling of the name. Setting "SID" and then "sid" leaves only "sid".
        impl_->cookies.erase(name);
        impl_->cookies.emplace(name, value);
    }
    return *this;
}

AsyncHttpRequest& AsyncHttpRequest::appendBody(const char* begin, const char* end) {
    // A null begin or an end before begin is ignored. An empty range passes, so it still marks the
    // request as having a body.
    if (impl_ && impl_->request && begin && end >= begin) {
        detail::UrlRequest& r = *impl_->request;
        if (!r.hasBody) {
            r.hasBody = true;
            r.body.reserve(static_cast<size_t>(end - begin));
        }
        r.body.append(begin, end);
    }
    return *this;
}

AsyncHttpRequest& AsyncHttpRequest::setOnProgress(std::function<bool(Progress)> f) {
    if (impl_) impl_->callbacks.onProgress = std::move(f);
    return *this;
}
AsyncHttpRequest& AsyncHttpRequest::setOnReceive(std::function<void(const void*, unsigned long)> f) {
    if (impl_) impl_->callbacks.onReceive = std::move(f);
    return *this;
}
AsyncHttpRequest& AsyncHttpRequest::setOnComplete(std::function<void(HttpResponse&&)> f) {
    if (impl_) impl_->callbacks.onComplete = std::move(f);
    return *this;
}
AsyncHttpRequest& AsyncHttpRequest::setOnFail(std::function<void(HttpError&&)> f) {
    if (impl_) impl_->callbacks.onFail = std::move(f);
    return *this;
}

HttpTask AsyncHttpRequest::submit(HttpTaskQueue& queue) { return queue.submit(*this); }

}  // namespace net
