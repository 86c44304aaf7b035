// Fuzz target for the account screens' layout files: any bytes give a layout or
// the reader's qvs::Exception; the texts of a layout read are measured as the
// screens measure them.
#include <account/FixedWidthTextMeasurer.h>
#include <account/ScreenLayout.h>
#include <core/Exception.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

void measureAll(const std::vector<qvs::account::LayoutNode>& nodes, const qvs::account::TextMeasurer& m) {
    for (const qvs::account::LayoutNode& n : nodes) {
        (void)m.measure(n.text, n.font, n.frame.width, n.frame.height, n.lines);
        (void)m.lineWidth(n.title, n.font);
        measureAll(n.views, m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const qvs::account::ScreenLayout layout = qvs::account::ScreenLayout::parse(bytes, "fuzz.json");
        const qvs::account::FixedWidthTextMeasurer measurer;
        measureAll(layout.views(), measurer);
    } catch (const qvs::Exception&) {
    }
    return 0;
}
