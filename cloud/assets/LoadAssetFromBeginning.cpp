/*
 * Downloads the whole asset to a ".tmp" file and decides what becomes of it when the request ends.
 * load opens the file and starts the request; complete closes it and then installs it, keeps it as
 * the partial file, or deletes it. Both turn exceptions into callback(false). The writer in
 * writer_ links the two steps, so one loader serves one request at a time.
 */
#include <assets/LoadAssetFromBeginning.h>

#include <assets/AssetFiles.h>
#include <assets/detail/LoaderSteps.h>
#include <core/HttpDataWriter.h>
#include <core/Log.h>
#include <io/AppDataFileSystem.h>
#include <io/FileOutputStream.h>
#include <io/PathName.h>

namespace qvs {
namespace assets {

#define LOADER_LOG(...) qvs::log("Assets", "assets/LoadAssetFromBeginning", __func__, __LINE__, __VA_ARGS__)

LoadAssetFromBeginning::LoadAssetFromBeginning(const std::shared_ptr<CdnAssetLoader>& cdn, bool finishesResume)
    : cdn_(cdn), finishesResume_(finishesResume) {}

void LoadAssetFromBeginning::load(const Assets::Info& info, int n, std::function<void(bool)> callback) {
    try {
        const std::string tmp = tempFileName(assetFilePath(info.name));
        // An asset name may hold "/", so the folder can be deeper than "assets_service":
        // "maps/a.bin" needs "assets_service/maps".
        const std::string parent = io::PathName(tmp).getParent().path;
        if (!parent.empty() && !io::AppDataFileSystem::isDirectory(parent))
            io::AppDataFileSystem::createDirectory(parent, true);
        const std::string absolute = io::AppDataFileSystem::abspath(tmp);
        LOADER_LOG("Creating output stream for %s", absolute.c_str());
        writer_ = std::make_shared<core::HttpDataWriter>(lang::Ptr<io::OutputStream>(new io::FileOutputStream(absolute)));
        // info is captured by value because the caller's reference may be gone when the answer
        // comes; this is a plain pointer.
        cdn_->loadWithOutcome(info.url, n, writer_, {}, [this, info, callback](const CdnAssetLoader::Outcome& o) {
            complete(o, info, callback);
        });
    } catch (const std::exception& e) {
        writer_.reset();
        LOADER_LOG("exception during asstet loading: %s", e.what());
        callback(false);
    }
}

void LoadAssetFromBeginning::complete(const CdnAssetLoader::Outcome& o, const Assets::Info& info,
                                      const std::function<void(bool)>& callback) {
    const std::string tmp = tempFileName(assetFilePath(info.name));
    std::shared_ptr<core::HttpDataWriter> writer = std::move(writer_);
    // The stream is let go before the file is checked, moved or removed by its path.
    writer->releaseStream();
    const uint64_t count = writer->bytesWritten();
    try {
        if (o.ok) {
            // Checked on the ".tmp": a bad download never replaces the good copy.
            const std::string md5 = detail::checkDownload(tmp, count, writer->failed(), info);
            LOADER_LOG("Moving %s to %s", tmp.c_str(), assetFilePath(info.name).c_str());
            // Reached only when checkDownload has not thrown; the MD5 it returned is handed on, so
            // it need not be computed again.
            detail::installFinal(info.name, tmp, md5);
            // True for the fallback of ResumeLoadAsset, whose old partial file is of no use once
            // the whole asset is in place.
            if (finishesResume_) detail::dropPartial(info.name);
        } else if (o.transportFailure) {
            LOADER_LOG("tempFileName: %s", tmp.c_str());
            if (io::AppDataFileSystem::exists(tmp)) {
                LOADER_LOG("%s found", tmp.c_str());
                // Kept together with info so that a later load can match the announced hash and
                // resume. The present load still reports false, since o.ok is false.
                detail::keepPartial(tmp, info);
            }
        } else {
            // An error answer's body is no part of the asset.
            detail::removeQuietly(tmp);
        }
    } catch (const std::exception& e) {
        // A failed check or move also lands here: the ".tmp" is deleted, and the return keeps the
        // callback from running a second time.
        LOADER_LOG("exception during asset downloading: %s", e.what());
        detail::removeQuietly(tmp);
        callback(false);
        return;
    }
    callback(o.ok);
}

}  // namespace assets
}  // namespace qvs
