// A stand-in's state file in the application-data folder: read whole, written
// whole through io::AppDataOutputStream (temporary file + rename, so a failed
// write leaves the old file). A file that its reader rejects is logged and moved
// aside before anything can overwrite it.
#pragma once

#include <functional>
#include <string>

namespace platform {

class StateFile {
public:
    // name: relative to the application-data folder; tag: the log tag of the owner.
    StateFile(const std::string& name, const std::string& tag);

    enum LoadResult { LOADED, MISSING, DAMAGED };

    // Reads the file and hands its bytes to parse. MISSING when there is no file.
    // When parse throws, the failure is logged as an ERROR and the file is renamed
    // to "<name>.damaged" (".damaged.1" ... ".9" when taken; the last is replaced
    // when all are): DAMAGED. A file that exists but cannot be read, or cannot be
    // moved aside, is kept, and save() refuses to replace it from then on.
    LoadResult load(const std::function<void(const std::string& bytes)>& parse);

    // Replaces the file by bytes; false (logged) when the write failed, and then
    // the old file is unchanged.
    bool save(const std::string& bytes);
    bool isSaveBlocked() const { return saveBlocked_; }

    const std::string& name() const { return name_; }
    // The absolute path in the current application-data folder.
    std::string path() const;

private:
    std::string name_;
    std::string tag_;
    bool saveBlocked_ = false;
};

}  // namespace platform
