// Big-endian reads of io::DataInputStream over arbitrary bytes: the first byte picks
// a sequence of reads; any failure must be an io::IOException.
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/IOException.h>

#include <cstdint>
#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t program = data[0];
    io::ByteArrayInputStream bytes(data + 1, size - 1);
    io::DataInputStream in(&bytes);
    char buf[64];
    try {
        for (int step = 0; step < 64 && in.available() > 0; ++step) {
            switch ((program >> (step % 4) * 2) & 7) {
                case 0: in.readUTF(); break;
                case 1: in.readInt(); break;
                case 2: in.readShort(); break;
                case 3: in.readDouble(); break;
                case 4: in.readUTF(buf, sizeof buf); break;
                case 5: in.readFloat(); break;
                case 6: in.readString(in.readByte() & 0x3f); break;
                default: in.readFully(buf, sizeof buf); break;
            }
        }
    } catch (const io::IOException&) {
    }
    return 0;
}
