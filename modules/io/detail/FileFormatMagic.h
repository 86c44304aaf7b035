// Signature table behind io::detectFileFormat: byte patterns at offsets from the
// stream's position or from its end, tried in table order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace io {

class InputStream;

namespace detail {

struct MagicPattern {
    // >= 0: from the stream's current position; < 0: back from the stream's end.
    int64_t offset = 0;
    std::vector<uint8_t> pattern;
    // Byte i of the data is ANDed with mask[i] before comparing, for i < mask.size().
    std::vector<uint8_t> mask;
};

class MagicTable {
public:
    struct Entry {
        std::string name;  // format name as in the extension table
        MagicPattern pattern;
    };

    void add(const std::string& name, const MagicPattern& pattern);

    // Name of the first entry matching bytes, "" when none does. Negative offsets
    // count from the end of bytes.
    std::string match(const std::vector<uint8_t>& bytes) const;

    // Reads the stream's head (and tail when an entry needs it), matches, and puts
    // the stream back where it was, also when the stream throws.
    std::string identify(InputStream* in) const;

    const std::vector<Entry>& entries() const { return entries_; }
    uint64_t forwardExtent() const { return forwardExtent_; }
    uint64_t backwardExtent() const { return backwardExtent_; }

private:
    std::vector<Entry> entries_;
    uint64_t forwardExtent_ = 0;
    uint64_t backwardExtent_ = 0;
};

// The process-wide table, built once on first use (thread-safe), read-only after.
MagicTable& getMagicTable();

}  // namespace detail
}  // namespace io
