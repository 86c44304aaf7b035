// Collects a save file's text in memory and writes it encrypted to an
// application-data file. The old file is replaced (write, fsync, rename) only
// once the whole text is in; a save abandoned with discard(), or one whose
// write fails, leaves the old file whole.
#pragma once

#include <cstdint>
#include <vector>

#include <io/AppDataOutputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Ptr.h>

class EncryptOutputStream : public io::ByteArrayOutputStream {
public:
    // key is referenced, not copied: it must outlive the stream.
    EncryptOutputStream(const lang::Ptr<io::AppDataOutputStream>& target, const std::vector<uint8_t>& key);
    // Commits unless commit() or discard() ran; failures are logged, not thrown.
    ~EncryptOutputStream() override;

    // Encrypts what was written and replaces the target file. Throws
    // io::IOException when the file cannot be written (it then keeps its old
    // content). At most once; later calls do nothing.
    void commit();
    // Drops the text: the target file stays as it was.
    void discard();

private:
    const std::vector<uint8_t>& key_;
    lang::Ptr<io::AppDataOutputStream> target_;
    bool done_ = false;
};
