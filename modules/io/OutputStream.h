// Abstract output stream; forwards to the wrapped stream unless overridden.
#pragma once

#include <cstddef>
#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace io {

class OutputStream : public lang::Object {
public:
    // Keeps a reference to wrapped (null for leaf streams, which then must override
    // every operation).
    explicit OutputStream(const lang::Ptr<OutputStream>& wrapped = nullptr) : wrapped_(wrapped) {}
    ~OutputStream() override = default;

    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Returns the count of bytes written.
    virtual size_t write(const void* data, size_t n) { return getTarget()->write(data, n); }
    virtual std::string name() { return getTarget()->name(); }

    OutputStream* getTarget() const { return wrapped_.ptr(); }

private:
    lang::Ptr<OutputStream> wrapped_;
};

}  // namespace io
