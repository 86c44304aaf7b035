// Fuzz target for the GameKit stand-in's Game Center file: any text is read as
// the file or refused with lang::Exception; a state that is read writes back a
// file that reads again and writes the same text.
#include <gamekit/GameCenterData.h>
#include <lang/Exception.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::GameCenterData;
    platform::GameCenterDataState state;
    try {
        state = GameCenterData::decode(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const lang::Exception&) {
        return 0;
    }
    const std::string text = GameCenterData::encode(state);
    if (GameCenterData::encode(GameCenterData::decode(text)) != text) std::abort();
    return 0;
}
