// An in-memory stream over the decrypted content of another stream, read and
// decrypted whole at construction (the source is not kept).
#pragma once

#include <cstdint>
#include <vector>

#include <io/ByteArrayInputStream.h>

class DecryptInputStream : public io::ByteArrayInputStream {
public:
    // Reads what source reports as available. Throws io::IOException "Stream
    // decryption failed" when the bytes do not decrypt with key, and the source's
    // exceptions.
    DecryptInputStream(io::InputStream* source, const std::vector<uint8_t>& key);
    ~DecryptInputStream() override;
};
