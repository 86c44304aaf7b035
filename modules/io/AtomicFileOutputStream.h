// Writes a file without touching it in place: the bytes go to a temporary file
// of this stream's own beside the target, which replaces the target in one
// rename only when the stream is finished without error. A crash, a full disk or
// a failed write leaves the previous file as it was; of two streams (or
// processes) saving the same file at once, the last rename wins with a whole
// file. Temporary files of the target left by writers that died are removed by
// the next successful save of it.
#pragma once

#include <cstdio>
#include <string>

#include <io/OutputStream.h>

namespace io {

class AtomicFileOutputStream : public OutputStream {
public:
    // path is the target's path as it is opened (absolute or from the current
    // folder). Throws io::IOException "Failed to open {0} for writing with errno
    // {1} ({2})" when the temporary file cannot be created.
    explicit AtomicFileOutputStream(const std::string& path, bool synchronize = false);
    // Finishes the file if finish() was not called (failures are logged).
    ~AtomicFileOutputStream() override;

    // Throws after an earlier failed write ("stream state broken") and on a failed
    // write, which breaks the stream.
    size_t write(const void* data, size_t n) override;
    // The target path.
    std::string name() override { return path_; }

    // Completes the save now: sync (when asked), close, rename over the target.
    // Returns true only when the target now holds the bytes written; on false the
    // target is unchanged, the temporary file is removed and the reason was logged
    // as an ERROR. Later calls return the first result; later writes throw.
    bool finish();

    // Abandons the save: closes and removes the temporary file, leaving the
    // target as it was. finish() then returns false and writes throw. Nothing
    // after finish() (the target is already replaced or the stream failed).
    void discard();

protected:
    // openFailure: the message of the io::IOException thrown when the temporary
    // file cannot be created ({0} target, {1} errno, {2} its text).
    AtomicFileOutputStream(const std::string& path, bool synchronize, const char* openFailure);

private:
    // Drops the temporary file after a failure.
    void removeTemporary();

    std::string path_;
    // "<path>.tmp.<pid>.<n>", created exclusively: no other stream writes it.
    std::string temporary_;
    FILE* file_ = nullptr;
    bool broken_ = false;
    bool synchronize_ = false;
    bool finished_ = false;
    bool saved_ = false;
};

}  // namespace io
