// Text entry points of util::JSON; the reader itself is detail/JsonParser.
#include <util/JSON.h>

#include <io/InputStream.h>
#include <io/readAllText.h>
#include <util/detail/JsonParser.h>

namespace util {

JSON JSON::parse(const std::string& text) { return detail::parseJson(text.data(), text.size()); }

JSON JSON::parse(io::InputStream& in) { return parse(io::readAllText(&in)); }

void JSON::fromString(const std::string& text) {
    if (text.empty()) {
        JSON null;
        swap(null);
        return;
    }
    JSON value = parse(text);
    swap(value);
}

}  // namespace util
