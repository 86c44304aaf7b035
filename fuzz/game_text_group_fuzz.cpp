// Fuzz target for both text-group layouts: the language list and the texts of the
// first languages are read from any bytes; a failure is an io::IOException.
#include <cstdint>
#include <string>
#include <vector>

#include <game/TextGroupSet.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        io::ByteArrayInputStream in(data, size);
        in.setName("fuzz");
        std::vector<std::string> languages;
        game::TextGroupSet::readLanguages(&in, "fuzz", languages);
    } catch (const io::IOException&) {
    }
    for (size_t language = 0; language < 3; ++language) {
        try {
            io::ByteArrayInputStream in(data, size);
            in.setName("fuzz");
            lang::Ptr<game::TextGroup> group = game::TextGroupSet::readGroup(&in, "fuzz", language);
            if (group) group->getString("missing");
        } catch (const io::IOException&) {
        }
    }
    return 0;
}
