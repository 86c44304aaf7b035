// Header fields of net::detail::UrlRequest, matched without regard to letter case.
#include <net/detail/UrlRequest.h>

#include <strings.h>

namespace net {
namespace detail {

namespace {
// Fields live in a plain vector searched from the front. sameName compares lengths before the
// bytes, so a prefix such as "Accept" does not match "Accept-Language", and setValue appends only
// after a scan without a match, which keeps names unique.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

void UrlRequest::setValue(const std::string& name, const std::string& value) {
    for (auto& field : headers) {
        if (sameName(field.first, name)) {
            field.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

// The pointer leads into headers, so adding or removing a field afterwards can leave it dangling.
const std::string* UrlRequest::value(const std::string& name) const {
    for (const auto& field : headers)
        if (sameName(field.first, name)) return &field.second;
    return nullptr;
}

bool UrlRequest::remove(const std::string& name) {
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (sameName(it->first, name)) {
            headers.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace detail
}  // namespace net
