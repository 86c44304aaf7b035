// Test fixture: a certificate authority made at run time and a server certificate
// it signs for 127.0.0.1 and localhost, written as PEM files in a temporary folder.
#pragma once

#include <string>

#include <io/test/TempDir.h>

namespace nettest {

class TestCa {
public:
    TestCa();  // throws std::runtime_error when OpenSSL fails

    std::string caFile() const { return dir_ / "ca.pem"; }
    std::string certFile() const { return dir_ / "server.pem"; }
    std::string keyFile() const { return dir_ / "server.key"; }

private:
    iotest::TempDir dir_;
};

}  // namespace nettest
