// util::Base64 over the shared BaseN encoder.
#include <util/Base64.h>

#include <util/BaseN.h>

namespace util {

std::string Base64::encode(const std::string& bytes) {
    static const BaseN codec(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 6, 4);
    return codec.encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace util
