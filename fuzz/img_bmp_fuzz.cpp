// libFuzzer target: the BMP image decoder on arbitrary bytes.
#include <img/detail/ImageReader_bmp.h>

#include "img_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgfuzz::decodeAll<img::detail::ImageReader_bmp>(data, size);
    return 0;
}
