// Abstract output stream; forwards to the wrapped stream unless overridden.
#pragma once

#include <cstddef>
#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace io {

class OutputStream : public lang::Object {
public:
    explicit OutputStream(const lang::Ptr<OutputStream>& wrapped = nullptr) : wrapped_(wrapped) {}
    ~OutputStream() override = default;

    // Returns the count of bytes written.
    virtual size_t write(const void* data, size_t n) { return wrapped_->write(data, n); }
    virtual std::string name() { return wrapped_->name(); }

protected:
    OutputStream* getTarget() const { return wrapped_.ptr(); }

private:
    lang::Ptr<OutputStream> wrapped_;
};

}  // namespace io
