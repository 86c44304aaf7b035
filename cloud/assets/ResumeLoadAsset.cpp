/*
 * Completes a partial file by asking the CDN for the bytes it lacks. load measures the partial
 * file and requests the range into a ".tmp"; complete passes a 200 or 206 to finishResume, and
 * answers anything else with a whole-file download through LoadAssetFromBeginning. The partial
 * file stays untouched until the status is known, because only then is it clear whether the body
 * is a continuation or the whole asset. A body that arrives but fails its check ends in
 * callback(false), without the fallback.
 */
#include <assets/ResumeLoadAsset.h>

#include <assets/AssetFiles.h>
#include <assets/LoadAssetFromBeginning.h>
#include <assets/detail/LoaderSteps.h>
#include <core/HttpDataWriter.h>
#include <core/Log.h>
#include <io/AppDataFileSystem.h>
#include <io/BasicFileSystem.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <lang/Log.h>
#include <lang/Strings.h>

namespace qvs {
namespace assets {

#define RESUME_LOG(...) qvs::log("Assets", "assets/ResumeLoadAsset", __func__, __LINE__, __VA_ARGS__)

ResumeLoadAsset::ResumeLoadAsset(const std::shared_ptr<CdnAssetLoader>& cdn) : cdn_(cdn) {}

// With 600 bytes held of 1000 this gives "Range: bytes=600-1000". Byte positions count from 0, so
// 600 is the first byte lacking, and HTTP servers cut an end beyond the file back to its last
// byte, here 999.
std::string ResumeLoadAsset::rangeHeader(uint64_t have, int64_t size) {
    return "Range: bytes=" + lang::toString(static_cast<unsigned long>(have)) + "-" +
           lang::toString(static_cast<long long>(size));
}

void ResumeLoadAsset::load(const Assets::Info& info, int n, std::function<void(bool)> callback) {
    try {
        const std::string part = partialFileName(assetFilePath(info.name));
        const std::string absolute = io::AppDataFileSystem::abspath(part);
        RESUME_LOG("Creating an appending output stream for %s", absolute.c_str());
        // The file is looked at again here, as its size becomes the range's start. If it is gone,
        // the load reports false and sends no request.
        if (!io::BasicFileSystem::isFile(absolute)) throw std::runtime_error("no partial file");
        const uint64_t have = static_cast<uint64_t>(io::BasicFileSystem::getSize(absolute));
        const std::string tmp = io::AppDataFileSystem::abspath(tempFileName(assetFilePath(info.name)));
        writer_ = std::make_shared<core::HttpDataWriter>(lang::Ptr<io::OutputStream>(new io::FileOutputStream(tmp)));
        cdn_->loadWithOutcome(info.url, n, writer_, {rangeHeader(have, info.size)},
                              [this, info, n, callback](const CdnAssetLoader::Outcome& o) { complete(o, info, n, callback); });
    } catch (const std::exception&) {
        writer_.reset();
        callback(false);
    }
}

void ResumeLoadAsset::complete(const CdnAssetLoader::Outcome& o, const Assets::Info& info, int n,
                               const std::function<void(bool)>& callback) {
    std::shared_ptr<core::HttpDataWriter> writer = std::move(writer_);
    // The ".tmp" must be released before finishResume reads it or it is removed.
    writer->releaseStream();
    if (o.ok) {
        bool done = false;
        try {
            done = finishResume(o, info, writer->bytesWritten(), writer->failed());
        } catch (const std::exception& e) {
            RESUME_LOG("exception during asset downloading: %s", e.what());
        }
        // After a 206 this deletes the range body that was copied into the partial file; after an
        // installed 200 the ".tmp" has already been moved away.
        detail::removeQuietly(tempFileName(assetFilePath(info.name)));
        callback(done);
        return;
    }
    // Reached by a cut transfer and by an error status such as 416 alike. The range bytes received
    // are dropped, and this comes before the fallback starts because it writes to the same ".tmp"
    // name.
    detail::removeQuietly(tempFileName(assetFilePath(info.name)));
    lang::log::log("Assets", "assets/ResumeLoadAsset", "load", __LINE__, lang::log::WARNING,
                   "Couldn't resume downloading of %s, trying to load the whole file", info.name.c_str());
    // One whole-file download, no further retry; it keeps a partial file only
    // when the transport cuts it.
    fallback_ = std::make_shared<LoadAssetFromBeginning>(cdn_, true);
    // Held in fallback_ because that loader must live until its callback has run. The caller's
    // callback goes to it directly, so its result is the result of this load.
    fallback_->load(info, n, callback);
}

bool ResumeLoadAsset::finishResume(const CdnAssetLoader::Outcome& o, const Assets::Info& info, uint64_t count,
                                   bool writeFailed) {
    const std::string name = info.name;
    const std::string part = partialFileName(assetFilePath(name));
    const std::string tmp = tempFileName(assetFilePath(name));
    // The starting assumption is a 200: the ".tmp" is the whole asset and count its full length.
    // Only the 206 branch changes this.
    std::string candidate = tmp;
    uint64_t candidateCount = count;
    bool candidateFailed = writeFailed;
    // A 206 body that was not fully written is not appended; it goes on to checkDownload with its
    // failed flag set.
    if (o.status == 206 && !writeFailed) {
        // The range continues the partial file: append it there.
        const std::string partAbs = io::AppDataFileSystem::abspath(part);
        // Measured before appending, since the total is worked out from it: 600 held + 400
        // received = 1000, which must match info.size.
        const uint64_t had = static_cast<uint64_t>(io::BasicFileSystem::getSize(partAbs));
        {
            // The inner block closes both streams at its end, so the appended bytes are in the
            // file before checkDownload reads it.
            io::FileOutputStream out(partAbs, true);
            io::FileInputStream in(io::AppDataFileSystem::abspath(tmp));
            std::string block(64 * 1024, '\0');
            for (size_t got; (got = in.read(&block[0], block.size())) != 0;) out.write(block.data(), got);
        }
        candidate = part;
        candidateCount = had + count;
        candidateFailed = false;
    }
    std::string md5;
    try {
        md5 = detail::checkDownload(candidate, candidateCount, candidateFailed, info);
    } catch (const std::exception& e) {
        RESUME_LOG("exception during asset downloading: %s", e.what());
        // Dropping the partial file makes partialFileExists false, so the next load starts from
        // the beginning instead of extending bad content again.
        detail::dropPartial(name);
        return false;
    }
    detail::installFinal(name, candidate, md5);
    // Must follow installFinal, because after a 206 the partial file is itself the candidate being
    // moved. What is left to clear is its record and, after a 200, the old partial file too.
    detail::dropPartial(name);
    return true;
}

}  // namespace assets
}  // namespace qvs
