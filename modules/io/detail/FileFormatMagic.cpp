// The signature table and its matching against a stream's head and tail.
#include <io/detail/FileFormatMagic.h>

#include <io/InputStream.h>

#include <algorithm>
#include <initializer_list>

namespace io {
namespace detail {

// Widens the extents along with the table, since identify() reads just that many bytes: the
// furthest end of a forward pattern, and the furthest start of a backward one.
void MagicTable::add(const std::string& name, const MagicPattern& pattern) {
    entries_.push_back({name, pattern});
    if (pattern.offset >= 0) {
        forwardExtent_ = std::max<uint64_t>(forwardExtent_,
                                            static_cast<uint64_t>(pattern.offset) + pattern.pattern.size());
    } else {
        backwardExtent_ = std::max<uint64_t>(backwardExtent_, static_cast<uint64_t>(-pattern.offset));
    }
}

// The first match wins, so table order decides when several patterns fit: data that begins with
// "BM" and also ends in a TGA footer is reported as BMP.
std::string MagicTable::match(const std::vector<uint8_t>& bytes) const {
    const uint64_t size = bytes.size();
    for (const Entry& entry : entries_) {
        const MagicPattern& p = entry.pattern;
        uint64_t start;
        if (p.offset >= 0) {
            if (size < static_cast<uint64_t>(p.offset) + p.pattern.size()) continue;
            start = static_cast<uint64_t>(p.offset);
        } else {
            if (size < static_cast<uint64_t>(-p.offset)) continue;
            // With 33 bytes and offset -18 the pattern starts at index 15.
            start = size - static_cast<uint64_t>(-p.offset);
            // A pattern longer than its distance from the end cannot fit.
            if (start + p.pattern.size() > size) continue;
        }
        bool same = true;
        for (size_t i = 0; i < p.pattern.size() && same; ++i) {
            uint8_t b = bytes[start + i];
            // Only the data is masked, so a pattern byte must be 0 wherever its mask is 0, or the
            // entry could not match.
            if (i < p.mask.size()) b &= p.mask[i];
            same = b == p.pattern[i];
        }
        if (same) return entry.name;
    }
    return std::string();
}

std::string MagicTable::identify(InputStream* in) const {
    const size_t start = in->tell();
    std::string result;
    try {
        // With the table built below this is 15 bytes for WAV plus 18 for the TGA footer, 33 in
        // all.
        const uint64_t need = forwardExtent_ + backwardExtent_;
        const size_t available = in->available();
        if (available >= need) {
            // Head and tail are joined without the middle of the stream. match() counts from
            // either end of the buffer, so both kinds of offset still land on the right bytes, and
            // as available covers need the two parts do not overlap.
            std::vector<uint8_t> buffer(need, 0);
            uint64_t got = in->read(buffer.data(), forwardExtent_);
            if (backwardExtent_ > 0 && in->seek(-static_cast<long>(backwardExtent_), 2)) {
                got += in->read(buffer.data() + forwardExtent_, backwardExtent_);
            }
            // After a refused seek or a short read the buffer still holds filler zeros, so nothing
            // is matched and the result stays empty.
            if (got >= need) result = match(buffer);
        } else {
            // Too short for separate parts, so all that is left is matched as one piece: a stream
            // holding just "BM" is still found to be BMP.
            std::vector<uint8_t> bytes(available, 0);
            if (available > 0) bytes.resize(in->read(bytes.data(), available));
            result = match(bytes);
        }
    } catch (...) {
        in->seek(static_cast<long>(start), 0);
        throw;
    }
    in->seek(static_cast<long>(start), 0);
    return result;
}

namespace {

// An empty mask compares every byte whole.
MagicPattern bytes(std::initializer_list<uint8_t> pattern, std::initializer_list<uint8_t> mask = {},
                   int64_t offset = 0) {
    return MagicPattern{offset, pattern, mask};
}

// Stops at the terminating NUL, which is not part of the pattern; signatures that contain a zero
// byte need bytes() instead.
MagicPattern text(const char* pattern, int64_t offset = 0) {
    MagicPattern p;
    p.offset = offset;
    for (const char* c = pattern; *c; ++c) p.pattern.push_back(static_cast<uint8_t>(*c));
    return p;
}

MagicTable buildTable() {
    MagicTable t;
    t.add("BMP", bytes({0x42, 0x4D}));
    // The TGA 2.0 footer: the signature, "." and NUL are the file's last 18 bytes.
    t.add("TGA", text("TRUEVISION-XFILE", -18));
    t.add("JPG", bytes({0xFF, 0xD8, 0xFF}));
    t.add("DDS", text("DDS "));
    t.add("PSD", text("8BPS"));
    t.add("PNG", bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
    t.add("GIF", text("GIF87a"));
    t.add("GIF", text("GIF89a"));
    t.add("TIF", bytes({0x49, 0x49, 0x2A, 0x00}));
    t.add("PVR", bytes({0x50, 0x56, 0x52, 0x03}));
    // RIFF, the chunk size (masked), then the form type.
    t.add("WAV", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't'},
                       {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    t.add("MP3", text("ID3"));
    t.add("MP3", bytes({0xFF, 0xFB}));
    // Shares its first four bytes with WAV; bytes 8 to 11 tell the two apart.
    t.add("WEBP", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
                        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    t.add("ZIP", bytes({0x50, 0x4B, 0x03, 0x04}));
    t.add("7Z", bytes({0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}));
    // "OggS", stream structure version 0, first-page flag, two zero bytes.
    t.add("OGG", bytes({0x4F, 0x67, 0x67, 0x53, 0x00, 0x02, 0x00, 0x00}));
    return t;
}

}  // namespace

MagicTable& getMagicTable() {
    static MagicTable table = buildTable();
    return table;
}

}  // namespace detail
}  // namespace io
