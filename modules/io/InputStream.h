// Abstract input stream. A stream may wrap another one: every operation a derived
// class does not override is forwarded to the wrapped (or target) stream.
#pragma once

#include <cstddef>
#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace io {

class InputStream : public lang::Object {
public:
    // Forwards to a stream owned elsewhere; it must outlive this one.
    explicit InputStream(InputStream* target) : target_(target) {}
    // Keeps a reference to wrapped (may be null for leaf streams, which then must
    // override every operation).
    explicit InputStream(const lang::Ptr<InputStream>& wrapped = nullptr)
        : wrapped_(wrapped), target_(this) {}
    ~InputStream() override = default;

    // A copy would forward to the original object: streams are not copied.
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Copies up to n bytes into buffer; returns how many.
    virtual size_t read(void* buffer, size_t n) { return getTarget()->read(buffer, n); }
    // Advances up to n bytes; returns how many.
    virtual size_t skip(size_t n) { return getTarget()->skip(n); }
    // whence: 0 SEEK_SET, 1 SEEK_CUR, 2 SEEK_END.
    virtual bool seek(long offset, int whence) { return getTarget()->seek(offset, whence); }
    virtual size_t tell() { return getTarget()->tell(); }
    // Bytes left from the current position to the end.
    virtual size_t available() { return getTarget()->available(); }
    // A name for messages: a path, an entry name or the class name.
    virtual std::string name() { return getTarget()->name(); }

    InputStream* getTarget() const { return target_ != this ? target_ : wrapped_.ptr(); }

private:
    lang::Ptr<InputStream> wrapped_;
    InputStream* target_;
};

}  // namespace io
