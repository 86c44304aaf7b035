#include <assets/detail/LoaderSteps.h>

#include <assets/AssetFiles.h>
#include <assets/Checksum.h>
#include <core/Exception.h>
#include <io/AppDataFileSystem.h>
#include <io/BasicFileSystem.h>
#include <lang/Log.h>

namespace qvs {
namespace assets {
namespace detail {

std::string checkDownload(const std::string& path, uint64_t bytesWritten, bool writeFailed,
                          const Assets::Info& info) {
    // After a failed write the count is short of the body; a file that closed
    // short (a buffer lost on a full disk) differs from the count.
    const int64_t onDisk = io::BasicFileSystem::getSize(io::AppDataFileSystem::abspath(path));
    const int64_t got = onDisk != int64_t(bytesWritten) ? onDisk : int64_t(bytesWritten);
    if (writeFailed || info.size != got)
        throw Exception(lang::Format("Incorrect file size. Expected {0} but got {1}.", info.size, got));
    const std::string md5 = Checksum::calculateFile(path);
    if (md5 != info.hash)
        throw Exception(lang::Format("Calculated checksum {0} differs from expected checksum {1}.", md5, info.hash));
    return md5;
}

void installFinal(const std::string& name, const std::string& from, const std::string& md5) {
    Checksum checksum;
    checksum.remove(name);
    io::AppDataFileSystem::move(from, assetFilePath(name), false);
    checksum.set(name, md5);
}

void keepPartial(const std::string& tmp, const Assets::Info& info) {
    lang::log::log("Assets", "assets/LoadAssetFromBeginning", "createPartialFile", __LINE__, lang::log::WARNING,
                   "Couldn't complete the saving of asset %s, creating the partial file to resume later.",
                   info.name.c_str());
    io::AppDataFileSystem::move(tmp, partialFileName(assetFilePath(info.name)), false);
    Checksum().set(partialFileName(info.name), info.hash);
}

void dropPartial(const std::string& name) {
    removeQuietly(partialFileName(assetFilePath(name)));
    Checksum().remove(partialFileName(name));
}

void removeQuietly(const std::string& path) {
    try {
        if (io::AppDataFileSystem::exists(path)) io::AppDataFileSystem::remove(path);
    } catch (const std::exception&) {
        // Gone already, or unreachable: nothing of it will be used.
    }
}

}  // namespace detail
}  // namespace assets
}  // namespace qvs
