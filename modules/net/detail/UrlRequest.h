// The request record a task hands to the transport: method, URL, header fields,
// body and timeout interval. Field names are unique in any letter case, kept in the
// order they were first set.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace net {
namespace detail {

struct UrlRequest {
    std::string method;             // "GET", "POST", ...
    std::string url;                // as given, UTF-8
    double timeoutInterval = 0.0;   // seconds; 0 or less: the transport's default idle limit
    bool handleCookies = true;      // stored cookies are sent and answers' cookies stored
    std::vector<std::pair<std::string, std::string>> headers;
    bool hasBody = false;
    std::string body;

    // Replaces the value of the field with that name in any letter case (the
    // field keeps its first spelling), or adds the field.
    void setValue(const std::string& name, const std::string& value);
    // The field's value, null when absent.
    const std::string* value(const std::string& name) const;
    // Removes the field; true when it was there.
    bool remove(const std::string& name);
};

}  // namespace detail
}  // namespace net
