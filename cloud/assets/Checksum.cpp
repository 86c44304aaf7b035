/*
 * Keeps the recorded MD5 of asset files in the registry and computes the MD5 of a file's present
 * content. The two are independent: get returns what set stored, without reading the file, and
 * calculate stores nothing. Names may carry a suffix such as ".part", which gives a partial file
 * its own record.
 */
#include <assets/Checksum.h>

#include <assets/AssetFiles.h>
#include <core/Exception.h>
#include <core/Log.h>
#include <core/Md5.h>
#include <io/AppDataFileSystem.h>

namespace qvs {
namespace assets {

#define CHECKSUM_LOG(...) qvs::log("Assets", "assets/Checksum", __func__, __LINE__, __VA_ARGS__)

std::string Checksum::get(const std::string& name) {
    const std::string path = assetFilePath(name);
    // A record whose file is gone reads as "" but stays in the registry until remove is called.
    if (io::AppDataFileSystem::exists(path)) {
        const std::string value = registry_.getValue(prefix_ + name);
        CHECKSUM_LOG("%s found, returning \"%s\"", path.c_str(), value.c_str());
        return value;
    }
    CHECKSUM_LOG("%s not found, returning \"\"", path.c_str());
    return "";
}

void Checksum::set(const std::string& name, const std::string& value) { registry_.setValue(prefix_ + name, value); }

void Checksum::remove(const std::string& name) { registry_.remove(prefix_ + name); }

std::string Checksum::calculate(const std::string& name) { return calculateFile(assetFilePath(name)); }

std::string Checksum::calculateFile(const std::string& path) {
    // Throws rather than return a digest, so a missing file cannot pass for an empty one, which
    // has a valid MD5.
    if (!io::AppDataFileSystem::exists(path)) {
        CHECKSUM_LOG("File %s not found", path.c_str());
        throw Exception(lang::Format("File {0} does not exist.", path));
    }
    lang::Ptr<io::InputStream> in = io::AppDataFileSystem::openInputStream(path);
    Md5 md5;
    // Larger blocks than the digest's own give the same result in fewer reads.
    std::string block(64 * 1024, '\0');
    // Only the n bytes just read are hashed, as the last block is usually short: with full reads,
    // 150000 bytes go in as 65536, 65536 and 18928.
    for (size_t n; (n = in->read(&block[0], block.size())) != 0;) md5.update(block.data(), n);
    md5.finalize();
    const std::string digest = md5.hexdigest();
    CHECKSUM_LOG("%s found, calculated MD5 = \"%s\"", path.c_str(), digest.c_str());
    return digest;
}

}  // namespace assets
}  // namespace qvs
