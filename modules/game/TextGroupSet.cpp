/*
 * Reads a language list and per-language texts from one bundle file, choosing between the two
 * layouts by the magic at its start. A language's position in the list selects its texts, so
 * readLanguages must run before load can accept any language. Each read pulls the file into memory
 * and hands it to a static reader; results are stored only after the reader succeeds. Unlisted
 * languages are refused with an exception, whereas a file without the wanted texts gives null.
 */
#include <game/TextGroupSet.h>

#include <cstdio>
#include <vector>

#include <game/ChunkReader.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace game {

namespace {

constexpr uint32_t TEXT = fourCC("TEXT");
constexpr uint32_t LDAT = fourCC("LDAT");
constexpr uint32_t LIDS = fourCC("LIDS");
constexpr uint32_t TXGP = fourCC("TXGP");

// A count read from the file; a negative one cannot size a list.
int checkedCount(int count, const std::string& path) {
    if (count < 0) throw io::IOException(lang::Format("Invalid count {0} in {1}.", count, path));
    return count;
}

std::vector<std::string> readStrings(ChunkReader& reader, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(reader.readString());
    return out;
}

// Positions the reader inside the first version-1 "TEXT" chunk, after its version:
// false when the file has none. Chunks of another version are passed over from
// after their version, so their sub-chunks meet the top-level walk and are skipped.
bool enterTextChunk(ChunkReader& reader) {
    reader.readDataSize("Malformed VX4T file: {0}");
    while (reader.nextChunk()) {
        if (reader.id() != TEXT) {
            reader.skipChunk();
            continue;
        }
        if (reader.readVersion() == 1) return true;
    }
    return false;
}

// A negative count would turn into a huge size_t in the cast, so it is refused first.
void skipChecked(io::DataInputStream& data, int32_t bytes, const std::string& path) {
    if (bytes < 0) throw io::IOException(lang::Format("Invalid offset {0} in {1}.", bytes, path));
    data.skip(static_cast<size_t>(bytes));
}

}  // namespace

TextGroupSet::TextGroupSet(const std::string& path) : path_(path) {}

TextGroupSet::~TextGroupSet() = default;

lang::Ptr<io::InputStream> TextGroupSet::openFile() const {
    io::BundleInputStream file(path_);
    std::vector<uint8_t> bytes(file.available());
    // Trims the buffer to the bytes actually read, in case that is fewer than available()
    // announced.
    bytes.resize(file.read(bytes.data(), bytes.size()));
    lang::Ptr<io::ByteArrayInputStream> memory = new io::ByteArrayInputStream(std::move(bytes));
    memory->setName(path_);
    return memory;
}

bool TextGroupSet::readLanguages(io::InputStream* in, const std::string& path, std::vector<std::string>& out) {
    ChunkReader reader(in);
    bool found = false;
    if (reader.readMagic() == ChunkReader::MAGIC_VX4T) {
        if (!enterTextChunk(reader)) return false;
        while (reader.nextChunk()) {
            if (reader.id() != LDAT) {
                reader.skipChunk();
                continue;
            }
            // Each further LDAT chunk replaces the list, so the last one counts.
            out = readStrings(reader, checkedCount(reader.data().readShort(), path));
            found = true;
        }
        return found;
    }
    // No magic means the flat layout, whose first bytes readMagic has already consumed, so reading
    // starts over.
    in->seek(0, SEEK_SET);
    io::DataInputStream& data = reader.data();
    data.readByte();
    data.readInt();
    // The count is a signed byte: 127 is the largest list, and a byte of 200 becomes -56 and is
    // refused.
    const int count = checkedCount(static_cast<int8_t>(data.readByte()), path);
    out = readStrings(reader, count);
    return true;
}

lang::Ptr<TextGroup> TextGroupSet::readGroup(io::InputStream* in, const std::string& path, size_t languageIndex) {
    ChunkReader reader(in);
    std::vector<std::string> keys;
    if (reader.readMagic() == ChunkReader::MAGIC_VX4T) {
        if (!enterTextChunk(reader)) return nullptr;
        // Groups carry no language name here; the n-th TXGP chunk belongs to the n-th listed
        // language. For index 2, two chunks are skipped and the loop stops inside the third, with
        // the reader standing at its first text.
        size_t groupIndex = 0;
        bool atTexts = false;
        while (!atTexts && reader.nextChunk()) {
            if (reader.id() == LIDS) {
                keys = readStrings(reader, checkedCount(reader.data().readShort(), path));
            } else if (reader.id() == TXGP) {
                // Texts are stored without their keys, so the key list must come first.
                if (keys.empty())
                    throw io::IOException(lang::Format("Missing LIDS chunk before TXGP chunk in file {0}", path));
                if (groupIndex == languageIndex) atTexts = true;
                else {
                    reader.skipChunk();
                    ++groupIndex;
                }
            } else {
                reader.skipChunk();
            }
        }
        // The file has fewer groups than the index asks for.
        if (!atTexts) return nullptr;
    } else {
        in->seek(0, SEEK_SET);
        io::DataInputStream& data = reader.data();
        data.readByte();
        // The integer after the first byte is the length of the language list, which is jumped
        // over to reach the keys.
        skipChecked(data, data.readInt(), path);
        keys = readStrings(reader, checkedCount(data.readShort(), path));
        // Offsets of the languages before this one; then this language's own.
        for (size_t i = 0; i < languageIndex; ++i) data.readInt();
        // The offset counts from the end of its own entry, because the skip begins right after
        // reading it.
        skipChecked(data, data.readInt(), path);
    }
    lang::Ptr<TextGroup> group = new TextGroup();
    // Pairs the n-th text with the n-th key; for a repeated key the later text wins.
    for (const std::string& key : keys) group->setString(key, reader.readString());
    return group;
}

void TextGroupSet::readLanguages() {
    std::vector<std::string> found;
    const lang::Ptr<io::InputStream> in = openFile();
    // Reading into a separate list leaves languages_ untouched when the reader throws or finds
    // nothing.
    if (readLanguages(in.ptr(), path_, found)) languages_ = std::move(found);
}

bool TextGroupSet::isListed(const std::string& language, size_t* index) const {
    for (size_t i = 0; i < languages_.size(); ++i) {
        if (languages_[i] == language) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

TextGroup* TextGroupSet::load(const std::string& language) {
    if (language == ALL) {
        const std::vector<std::string> codes = languages_;
        // Each code reads the file again. If one throws, the groups loaded before it stay.
        for (const std::string& code : codes) load(code);
        return codes.empty() ? nullptr : getGroupOrNull(codes.front());
    }
    size_t index = 0;
    if (!isListed(language, &index))
        throw lang::Exception(lang::Format(
            "Trying to load TextGroup for language not present in data file. Language: \"{0}\"", language));
    const lang::Ptr<io::InputStream> in = openFile();
    const lang::Ptr<TextGroup> group = readGroup(in.ptr(), path_, index);
    if (!group) return nullptr;
    // Reached only after a full read, so a failed load keeps the earlier group. Replacing drops
    // the set's reference to that group, and pointers borrowed from it may then dangle.
    groups_[language] = group;
    return group.ptr();
}

void TextGroupSet::release(const std::string& language) {
    if (language == ALL) {
        groups_.clear();
        return;
    }
    if (!isListed(language, nullptr))
        throw lang::Exception(lang::Format(
            "Trying to release TextGroup for language not present in data file. Language: \"{0}\"", language));
    // Releasing a listed language that is not loaded does nothing.
    groups_.erase(language);
}

TextGroup* TextGroupSet::getGroupOrNull(const std::string& language) const {
    auto it = groups_.find(language);
    return it == groups_.end() ? nullptr : it->second.ptr();
}

TextGroup* TextGroupSet::getTextGroup(const std::string& language) const {
    // Loaded groups are looked up before the list, so one stays reachable even if a later
    // readLanguages no longer lists its language. The list only decides which error is thrown.
    if (TextGroup* group = getGroupOrNull(language)) return group;
    if (isListed(language, nullptr))
        throw lang::Exception(lang::Format(
            "Trying to get TextGroup for language which is not loaded. Language: \"{0}\"", language));
    throw lang::Exception(
        lang::Format("Trying to get TextGroup for language not present in data file. Language: \"{0}\"", language));
}

}  // namespace game
