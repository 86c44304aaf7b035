// One text-group file of the application bundle: its language list, read on
// request, and the groups of the languages loaded so far. Two layouts are read: the
// chunked container with a "TEXT" chunk (sub-chunks "LDAT", "LIDS", "TXGP") and the
// older flat layout. The file is read anew, whole, for every readLanguages and load.
// Main thread only; returned groups are borrowed from the set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <game/TextGroup.h>
#include <lang/Ptr.h>

namespace io {
class InputStream;
}

namespace game {

class TextGroupSet : public lang::Object {
public:
    // The code that load and release take for every language.
    static constexpr const char* ALL = "ALL";

    // path: relative to the bundle root. Reads nothing.
    explicit TextGroupSet(const std::string& path);
    ~TextGroupSet() override;

    // Replaces the list with the file's; a file without a list keeps it.
    void readLanguages();
    const std::vector<std::string>& getLanguages() const { return languages_; }
    // Reads the texts of language into a new group, replacing a loaded one; null
    // when the file holds no texts for it. "ALL" loads every listed language and
    // returns the first one's group.
    TextGroup* load(const std::string& language);
    using lang::Object::release;
    // Drops the group of language ("ALL": every group).
    void release(const std::string& language);
    TextGroup* getTextGroup(const std::string& language) const;
    const std::string& getPath() const { return path_; }

    // The readers over a file already in memory (named for messages); used by load
    // and readLanguages and by the fuzz target.
    static bool readLanguages(io::InputStream* in, const std::string& path, std::vector<std::string>& out);
    static lang::Ptr<TextGroup> readGroup(io::InputStream* in, const std::string& path, size_t languageIndex);

private:
    lang::Ptr<io::InputStream> openFile() const;
    bool isListed(const std::string& language, size_t* index) const;
    TextGroup* getGroupOrNull(const std::string& language) const;

    std::vector<std::string> languages_;
    std::map<std::string, lang::Ptr<TextGroup>> groups_;
    std::string path_;
};

}  // namespace game
