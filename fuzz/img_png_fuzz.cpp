// libFuzzer target: the PNG image decoder on arbitrary bytes.
#include <img/detail/ImageReader_png.h>

#include "img_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgfuzz::decodeAll<img::detail::ImageReader_png>(data, size, true);
    return 0;
}
