// util::Base16 over the shared BaseN encoder.
#include <util/Base16.h>

#include <util/BaseN.h>

namespace util {

namespace {
// Passes each call to one shared BaseN with 4 bits per character and 2 characters per group, so a
// byte becomes two digits. The codec is built on first use.
const BaseN& codec() {
    static const BaseN instance("0123456789ABCDEF", 4, 2);
    return instance;
}
}  // namespace

std::string Base16::encode(const uint8_t* data, size_t size) {
    return codec().encode(data, size);
}

std::string Base16::encode(const std::string& bytes) {
    return codec().encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Base16::decode(const char* text, size_t size) {
    return codec().decode(text, size);
}

std::string Base16::decode(const std::string& text) {
    return codec().decode(text.data(), text.size());
}

}  // namespace util
