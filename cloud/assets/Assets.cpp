/*
 * Entry point of the assets service: holds the identity and options in an Impl that is also the
 * service object, and hands each load to a new AssetsImpl working on that Impl. getAssetPath
 * bypasses all this and only looks at the local file.
 */
#include <assets/Assets.h>

#include <assets/AssetFiles.h>
#include <assets/detail/AssetsImpl.h>
#include <assets/detail/AssetsServiceImpl.h>
#include <core/Exception.h>
#include <core/Log.h>
#include <io/AppDataInputStream.h>

namespace qvs {

Assets::Impl::Impl(const std::shared_ptr<IdentitySessionBase>& id, const assets::AssetsOptions& o)
    : AsyncServiceBase("Assets"), identity(id), options(o) {}

Assets::Impl::~Impl() {
    unlinkRun();
    stopThread();
}

namespace {
assets::AssetsOptions optionsFor(int segmentBackend) {
    assets::AssetsOptions o;
    o.segmentBackend = segmentBackend;
    o.checkRangeSupport = false;
    return o;
}
}  // namespace

Assets::Assets(const std::shared_ptr<IdentitySessionBase>& identity, int segmentBackend)
    : Assets(identity, optionsFor(segmentBackend)) {}

Assets::Assets(const std::shared_ptr<IdentitySessionBase>& identity, const assets::AssetsOptions& options) {
    // Checked before the Impl is built, so a null identity leaves no service behind.
    if (!identity) throw Exception("Assets: Identity is null.");
    impl_.reset(new Impl(identity, options));
    qvs::log("Assets", "assets/Assets", "Assets", __LINE__, "Using new Assets API and segmentation");
}

Assets::~Assets() = default;

void Assets::load(const std::vector<std::string>& names, const OnSuccess& onSuccess, const OnError& onError,
                  const OnProgress& onProgress) {
    load(names, 0, onSuccess, onError, onProgress);
}

void Assets::load(const std::vector<std::string>& names, int option, const OnSuccess& onSuccess,
                  const OnError& onError, const OnProgress& onProgress) {
    // With either callback empty the call ends here, and the other one is not called either.
    if (!onSuccess || !onError) return;
    auto worker = std::make_shared<assets::AssetsImpl>(impl_->identity, impl_->options, *impl_);
    worker->load(names, option, onSuccess, onError, onProgress);
}

std::string Assets::getAssetPath(const std::string& name) {
    // The name is checked before it becomes part of a path, so one such as "../x" gives "" without
    // touching the file system.
    if (!assets::isValidAssetName(name)) return "";
    const std::string path = assets::assetFilePath(name);
    try {
        // Opening the file is the test: a missing or unreadable one throws and becomes "". The
        // content is not compared with any hash.
        io::AppDataInputStream in(path);
        return path;
    } catch (const lang::Exception&) {
        return "";
    }
}

}  // namespace qvs
