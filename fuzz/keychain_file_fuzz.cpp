// Fuzz target: the keychain file reader, over any bytes as the encrypted file and
// any text as its decrypted content; items that are read survive a round trip.
#include <keychain/Keychain.h>
#include <lang/Exception.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::Keychain;
    try {
        Keychain::decode(std::vector<uint8_t>(data, data + size));
    } catch (const lang::Exception&) {
    }
    try {
        const std::vector<Keychain::Item> items =
            Keychain::parseItems(std::string(reinterpret_cast<const char*>(data), size));
        const std::vector<Keychain::Item> again = Keychain::decode(Keychain::encode(items));
        if (again.size() != items.size()) std::abort();
        for (size_t i = 0; i < items.size(); ++i)
            if (again[i].data != items[i].data || again[i].account != items[i].account) std::abort();
    } catch (const lang::Exception&) {
    }
    return 0;
}
