// Animations, the status bar and bundle image sizes.
#include <movieplayer/ViewKit.h>

#include <cstring>
#include <fstream>

#include <io/AppFolders.h>
#include <movieplayer/ScheduledTimer.h>

namespace platform {
namespace {

// Animations are applied immediately and logged in one shared list, with only the completion left
// to a timer, while image sizes are read from the PNG header without decoding the picture.
std::vector<AnimationRecord>& records() {
    static std::vector<AnimationRecord> r;
    return r;
}

}  // namespace

StatusBar& statusBar() {
    static StatusBar bar;
    return bar;
}

void animate(const std::string& name, double seconds, const std::function<void()>& changes,
             std::function<void()> completion) {
    records().push_back(AnimationRecord{name, seconds});
    if (changes) changes();
    // The returned timer can be dropped, because its queued entry keeps it alive until it fires.
    if (completion) ScheduledTimer::schedule(static_cast<float>(seconds), false, std::move(completion));
}

const std::vector<AnimationRecord>& animationRecords() { return records(); }
void clearAnimationRecords() { records().clear(); }

Size pngImageSize(const unsigned char* bytes, size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the signature (8), the chunk length (4), the IHDR tag (4), and the width
    // and height (4 each).
    if (size < 24 || std::memcmp(bytes, signature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return Size();
    // PNG stores numbers with the highest byte first: 00 00 01 40 gives 320.
    auto be32 = [&](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    return Size{static_cast<float>(be32(16)), static_cast<float>(be32(20))};
}

Size bundleImageSize(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return Size();
    std::string file = name;
    if (file.find('.') == std::string::npos) file += ".png";
    std::ifstream in(io::getBundlePath() + file, std::ios::binary);
    unsigned char header[24];
    // A missing file and one shorter than the header both fail here.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return Size();
    return pngImageSize(header, sizeof header);
}

}  // namespace platform
