/*
 * Keeps a request's whole state in one Data record, so copying a request copies that record and
 * two requests never share one. The query pairs stay apart from the URL until getUrl joins them.
 */
#include <core/Request.h>

namespace qvs {

struct Request::Data {
    std::string url;
    FormData query;
    std::set<std::string> headers;
    std::string body;
    int timeout = 0;
};

Request::Request(const std::string& url) : d_(new Data) { d_->url = url; }
Request::Request(const Request& other) : d_(new Data(*other.d_)) {}
Request& Request::operator=(const Request& other) {
    // The copy is built before the old record is released, so if copying throws, this request is
    // unchanged.
    if (this != &other) d_.reset(new Data(*other.d_));
    return *this;
}
Request::~Request() = default;

void Request::setUrl(const std::string& url) { d_->url = url; }

std::string Request::getUrl() const {
    if (d_->query.empty()) return d_->url;
    // The "?" is added whatever the URL holds, so the URL must not bring a query of its own.
    return d_->url + "?" + d_->query.toString();
}

void Request::addParameter(const FormData::Pair& pair) { d_->query.add(pair.first, pair.second); }
void Request::addHeader(const std::string& line) { d_->headers.insert(line); }

void Request::setBody(const Body& body) {
    for (const std::string& line : body.getHeaders()) d_->headers.insert(line);
    // A second body's text follows the first with nothing between them.
    d_->body += body.getText();
}

const std::string& Request::getBody() const { return d_->body; }
const std::set<std::string>& Request::getHeaders() const { return d_->headers; }
void Request::setTimeout(int ms) { d_->timeout = ms; }
int Request::getTimeout() const { return d_->timeout; }

}  // namespace qvs
