// The recorded MD5s of asset files, kept in the registry section "cloud" under
// "assets#" + name, and the MD5 of an asset file. A recorded value counts only
// while its file exists under "assets_service/".
#pragma once

#include <string>

#include <core/CloudRegistry.h>

namespace qvs {
namespace assets {

class Checksum {
public:
    // The recorded value of name, or "" when the file "assets_service/" + name is missing.
    std::string get(const std::string& name);
    void set(const std::string& name, const std::string& value);
    void remove(const std::string& name);
    // MD5 of "assets_service/" + name (32 lower-case hex digits); throws
    // qvs::Exception "File {0} does not exist." when it is missing.
    std::string calculate(const std::string& name);
    // MD5 of any application-data file (relative path), as calculate.
    static std::string calculateFile(const std::string& path);

private:
    const std::string prefix_ = "assets#";
    CloudRegistry registry_;
};

}  // namespace assets
}  // namespace qvs
