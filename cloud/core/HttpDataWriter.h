// The sink that streams an HTTP response body into an output stream: the receive
// callback of a download (content cache, asset loaders). writeFunc runs on the
// transport's receiving thread; the other calls on the thread that completes the
// request, after the last chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include <io/OutputStream.h>
#include <lang/Ptr.h>

namespace qvs {
namespace core {

class HttpDataWriter {
public:
    // Holds one reference to stream; the file closes when the last one goes.
    explicit HttpDataWriter(const lang::Ptr<io::OutputStream>& stream);
    HttpDataWriter(const HttpDataWriter&) = delete;
    HttpDataWriter& operator=(const HttpDataWriter&) = delete;

    // Writes size bytes and returns size; 0 with no stream or once a write has
    // failed. A failed write (std::exception, or fewer bytes taken than given) is
    // logged and remembered: no later chunk is written, so the stream never holds
    // a body with a hole in it.
    size_t writeFunc(const void* data, size_t size);

    // Drops the writer's reference to the stream (closing the file when it was
    // the last one). Later writes return 0.
    void releaseStream();
    lang::Ptr<io::OutputStream> stream() const;

    // Bytes written successfully.
    uint64_t bytesWritten() const;
    // True once a write has failed: the body in the stream is incomplete.
    bool failed() const;

private:
    mutable std::mutex lock_;
    lang::Ptr<io::OutputStream> stream_;
    uint64_t bytesWritten_ = 0;
    bool failed_ = false;
};

}  // namespace core
}  // namespace qvs
