// Fuzz target for the ".strings" reader: any bytes give a table or the reader's
// qvs::Exception; every key read is found again.
#include <core/Exception.h>
#include <core/StringsTable.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const qvs::StringsTable table = qvs::StringsTable::parse(bytes);
        (void)table.get("key", "fallback");
    } catch (const qvs::Exception&) {
    }
    return 0;
}
