#include <core/HttpDataWriter.h>

#include <exception>

#include <lang/Log.h>

namespace qvs {
namespace core {

HttpDataWriter::HttpDataWriter(const lang::Ptr<io::OutputStream>& stream) : stream_(stream) {}

size_t HttpDataWriter::writeFunc(const void* data, size_t size) {
    // The lock also keeps the stream alive across the write when releaseStream
    // runs on another thread.
    std::lock_guard<std::mutex> g(lock_);
    if (!stream_ || failed_) return 0;
    try {
        size_t n = stream_->write(data, size);
        bytesWritten_ += n;
        if (n != size) {
            failed_ = true;
            lang::log::log("HttpDataWriter", "core/HttpDataWriter", "writeFunc", __LINE__, lang::log::ERROR,
                           "Write failed: %s", "short write");
            return 0;
        }
    } catch (const std::exception& e) {
        failed_ = true;
        lang::log::log("HttpDataWriter", "core/HttpDataWriter", "writeFunc", __LINE__, lang::log::ERROR,
                       "Write failed: %s", e.what());
        return 0;
    }
    return size;
}

void HttpDataWriter::releaseStream() {
    lang::Ptr<io::OutputStream> old;
    {
        std::lock_guard<std::mutex> g(lock_);
        old = stream_;
        stream_ = nullptr;
    }
    // old goes here, outside the lock: closing a file may take a while.
}

lang::Ptr<io::OutputStream> HttpDataWriter::stream() const {
    std::lock_guard<std::mutex> g(lock_);
    return stream_;
}

uint64_t HttpDataWriter::bytesWritten() const {
    std::lock_guard<std::mutex> g(lock_);
    return bytesWritten_;
}

bool HttpDataWriter::failed() const {
    std::lock_guard<std::mutex> g(lock_);
    return failed_;
}

}  // namespace core
}  // namespace qvs
