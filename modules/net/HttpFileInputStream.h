// An input stream over the body of a blocking GET, downloaded whole when the
// stream is made.
#pragma once

#include <string>

#include <io/ByteArrayInputStream.h>
#include <io/InputStream.h>

namespace net {

class HttpFileInputStream : public io::InputStream {
public:
    // Throws net::HttpRequestException for a transport failure and for any final
    // status other than 200.
    explicit HttpFileInputStream(const std::string& url);
    ~HttpFileInputStream() override;

    size_t read(void* buffer, size_t n) override { return bytes_.read(buffer, n); }
    size_t skip(size_t n) override { return bytes_.skip(n); }
    bool seek(long offset, int whence) override { return bytes_.seek(offset, whence); }
    size_t tell() override { return bytes_.tell(); }
    size_t available() override { return bytes_.available(); }
    std::string name() override { return url_; }

private:
    io::ByteArrayInputStream bytes_;
    std::string url_;
};

}  // namespace net
