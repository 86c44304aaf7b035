// An HTTP request as a value (deep-copied): URL, query pairs, header lines (whole
// "Name: value" texts in byte-wise order, each once), body and timeout (ms; 0:
// none chosen, the sending client applies the default).
#pragma once

#include <memory>
#include <set>
#include <string>

#include <core/Body.h>
#include <core/FormData.h>

namespace qvs {

class Request {
public:
    explicit Request(const std::string& url);
    Request(const Request& other);
    Request& operator=(const Request& other);
    virtual ~Request();

    void setUrl(const std::string& url);
    // The URL, and "?" with the encoded query when there are query pairs.
    std::string getUrl() const;
    void addParameter(const FormData::Pair& pair);
    void addHeader(const std::string& line);
    // Adds the body's header lines and appends its text to the body text.
    void setBody(const Body& body);
    const std::string& getBody() const;
    const std::set<std::string>& getHeaders() const;
    void setTimeout(int ms);
    int getTimeout() const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

}  // namespace qvs
