// Fuzz target for system-font measuring, anchors, drawing and the label key over
// any bytes: the first bytes choose the range, the anchor and the outline, the rest
// is the text. Nothing may throw.
#include <algorithm>
#include <cstdint>
#include <string>

#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <game/test/RecordingContext.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    static lang::Ptr<game::SystemFont> plain =
        new game::SystemFont(context.ptr(), "DejaVuSans", 16, gr::Color(0xFFFFFFFFu), 0, 0, gr::Color(0xFF000000u));
    static lang::Ptr<game::SystemFont> outlined =
        new game::SystemFont(context.ptr(), "DejaVuSans", 9, gr::Color(0x80FF0000u), 0, 2, gr::Color(0xFF0000FFu));
    if (size < 4) return 0;
    const int start = static_cast<int8_t>(data[0]);
    const int count = data[1] == 0xFF ? game::IFont::WHOLE_TEXT : static_cast<int8_t>(data[1]);
    const game::Anchor anchor(data[2] % 6, data[2] / 6 % 5);
    game::SystemFont& font = data[3] & 1 ? *outlined : *plain;
    // Long texts make big labels: a few hundred bytes show every path.
    const std::string text(reinterpret_cast<const char*>(data) + 4, std::min<size_t>(size - 4, 256));
    font.measureWidth(text, start, count);
    font.measureHeight(text, start, count);
    font.getAnchorOffset(text, anchor, start, count);
    font.keyOf(text).hash();
    font.drawString(context.ptr(), text, start, count, 5.f, 6.f, anchor, 1.f, 0.5f);
    context->draws->clear();
    return 0;
}
