/*
 * Carries one load call through a chain of callbacks: the names are checked, their metadata is
 * fetched, then one asset after another is taken from disk or downloaded. Between steps the queued
 * lambdas hold a shared_ptr to the worker, directly or through a callback, so load needs an object
 * that a shared_ptr already owns. The first failure stops the chain with an error report, and an
 * empty pending_ stops it with success. Totals and name lists are added to and not reset, so an
 * instance serves a single load.
 */
#include <assets/detail/AssetsImpl.h>

#include <assets/AssetFiles.h>
#include <assets/AssetLoaderFactory.h>
#include <assets/AssetsJsonParser.h>
#include <assets/detail/AssetsServiceImpl.h>
#include <core/Exception.h>
#include <core/JsonBody.h>
#include <core/Log.h>
#include <core/Request.h>
#include <core/ServiceRequest.h>
#include <io/AppDataInputStream.h>
#include <lang/Log.h>
#include <lang/Strings.h>
#include <util/JSON.h>

namespace qvs {
namespace assets {

#define ASSETS_LOG(...) qvs::log("Assets", "assets/Assets", __func__, __LINE__, __VA_ARGS__)

AssetsImpl::AssetsImpl(const std::shared_ptr<IdentitySessionBase>& identity, const AssetsOptions& options,
                       Assets::Impl& service)
    : identity_(identity),
      service_(service),
      segmentBackend_(options.segmentBackend),
      checkRangeSupport_(options.checkRangeSupport) {}

// The callbacks are stored before the name check because a refused name is already reported
// through onError_. One bad name refuses the whole load before a request goes out.
void AssetsImpl::load(const std::vector<std::string>& names, int option, const Assets::OnSuccess& onSuccess,
                      const Assets::OnError& onError, const Assets::OnProgress& onProgress) {
    names_ = names;
    option_ = option;
    onSuccess_ = onSuccess;
    onError_ = onError;
    onProgress_ = onProgress;
    for (const std::string& name : names) {
        if (!isValidAssetName(name)) {
            // The raw name goes into the failed list so the caller can match it with its own; the
            // message gets a copy with invalid UTF-8 replaced.
            reportLoadError({name}, Assets::LOAD_FAILED,
                            lang::Format("Invalid asset name: {0}", lang::replaceInvalidUTF8(name)).toString());
            return;
        }
    }
    auto self = shared_from_this();
    loadMetadata(
        names, [self](const std::map<std::string, Assets::Info>& assets) { self->start(assets); },
        [self](const std::vector<std::string>&, const std::vector<std::string>& failed, Assets::ErrorCode code,
               const std::string& message) { self->reportLoadError(failed, code, message); });
}

// In the error callback the first list holds the requested names and the second the names the
// server reported as failed. The second stays empty when the request as a whole went wrong.
void AssetsImpl::loadMetadata(const std::vector<std::string>& names, const OnMetadata& onMetadata,
                              const OnMetadataError& onMetadataError) {
    try {
        ServiceRequest request("apdrive", backendToApiVersion(segmentBackend_), "assets", true);
        auto onAnswer = [names, onMetadata, onMetadataError](const net::HttpResponse&& response) {
            // A 404 body is parsed like a 200 one, so names it lists as failed end as
            // ASSETS_NOT_FOUND; a 500, for example, becomes LOAD_FAILED with the body as its
            // message.
            if (response.statusCode != 200 && response.statusCode != 404) {
                onMetadataError(names, {}, Assets::LOAD_FAILED, response.body);
                return;
            }
            std::map<std::string, Assets::Info> assets;
            std::vector<std::string> failed;
            // This lambda runs later on the worker thread, out of reach of the outer catch, so
            // errors from parsing the body become a report here.
            try {
                assets = toAssetInfo(response.body);
                failed = toFailedAssets(response.body);
            } catch (const std::exception& e) {
                onMetadataError(names, {}, Assets::LOAD_FAILED, e.what());
                return;
            }
            // One failed name holds back the found ones too: with "a" found and "b" failed,
            // nothing is downloaded.
            if (failed.empty())
                onMetadata(assets);
            else
                onMetadataError(names, failed, Assets::ASSETS_NOT_FOUND, "Assets not found");
        };
        auto onFailure = [names, onMetadataError](const net::HttpError&& error) {
            onMetadataError(names, {}, Assets::LOAD_FAILED, error.message);
        };
        if (segmentBackend_ == Assets::SEGMENT_BACKEND_NONE) {
            for (const std::string& name : names) request.addParameter({"name", name});
            service_.httpGet(identity_, request, onAnswer, onFailure, false);
        } else {
            util::JSON body(util::JSON::Type::Object);
            // Parsed first so that the variables nest as JSON and not as a quoted string; a parse
            // error lands in the catch below.
            body["request"]["variables"]["app"] = util::JSON::parse(identity_->getVariablesJson());
            if (!names.empty()) {
                util::JSON list(util::JSON::Type::Array);
                for (const std::string& name : names) list.asArray().push_back(util::JSON(std::string(name)));
                body["names"] = list;
            }
            request.setBody(JsonBody(body));
            service_.httpPost(identity_, request, onAnswer, onFailure, false);
        }
    } catch (const std::exception& e) {
        onMetadataError(names, {}, Assets::LOAD_FAILED, e.what());
    }
}

// Checks the whole answer before storing it, so a good name ahead of a bad one is not downloaded
// either.
void AssetsImpl::start(const std::map<std::string, Assets::Info>& assets) {
    for (const auto& a : assets) {
        // Names from the server become paths too.
        if (!isValidAssetName(a.first)) {
            const std::string shown = lang::replaceInvalidUTF8(a.first);
            lang::log::log("Assets", "assets/Assets", "start", __LINE__, lang::log::WARNING,
                           "Asset name from the server refused: %s", shown.c_str());
            reportLoadError({a.first}, Assets::LOAD_FAILED, lang::Format("Invalid asset name: {0}", shown).toString());
            return;
        }
    }
    pending_ = assets;
    // The total includes assets that turn out to be on disk already, since reportLoadProgress
    // counts those as well.
    for (const auto& a : assets) {
        pendingNames_.push_back(a.first);
        totalBytes_ += static_cast<double>(a.second.size);
    }
    loadNextAsset();
}

void AssetsImpl::loadNextAsset() {
    if (pending_.empty()) {
        reportLoadSuccess(results_);
        return;
    }
    // Copied because the erase below destroys the map's entry.
    const Assets::Info info = pending_.begin()->second;
    pending_.erase(pending_.begin());
    if (!checkRangeSupport_) {
        loadFromAssetInfo(info, false);
        return;
    }
    auto self = shared_from_this();
    // The probe runs before the local copy is checked, so a HEAD request goes out even for an
    // asset already on disk.
    isHttpRangeSupported(info, [self, info](bool supported) { self->loadFromAssetInfo(info, supported); });
}

void AssetsImpl::loadFromAssetInfo(const Assets::Info& info, bool rangeSupported) {
    if (hasValidLocalCopy(info)) {
        reportLoadProgress(info);
        loadNextAsset();
        return;
    }
    std::shared_ptr<AssetLoader> loader = AssetLoaderFactory::newInstance(
        AssetLoaderFactory::resumeConditions(rangeSupported), info, service_);
    auto self = shared_from_this();
    // The lambda holds the loader too, so the loader lives as long as its own completion callback.
    loader->load(info, option_, [self, loader, info](bool ok) {
        if (ok) {
            setExcludedFromBackup(assetFilePath(info.name));
            self->reportLoadProgress(info);
            self->loadNextAsset();
            return;
        }
        lang::log::log("Assets", "assets/Assets", "loadFromAssetInfo", __LINE__, lang::log::WARNING,
                       "Unable to load file : %s", info.name.c_str());
        // Not calling loadNextAsset is what stops the load. Assets finished earlier stay on disk,
        // and the next load can use them as local copies.
        self->reportLoadError({info.name}, Assets::LOAD_FAILED, "Unable to load");
    });
}

// Compares the recorded checksum and the file's length with the server's values; the file itself
// is not hashed again. The hashes are compared as exact text, so an upper-case record does not
// match a lower-case hash.
bool AssetsImpl::hasValidLocalCopy(const Assets::Info& info) {
    try {
        const std::string recorded = checksum_.get(info.name);
        if (!recorded.empty() && recorded == info.hash) {
            io::AppDataInputStream in(assetFilePath(info.name));
            if (static_cast<int64_t>(in.available()) == info.size) {
                ASSETS_LOG("Asset %s: local hash and server hash match -> use local copy", info.name.c_str());
                return true;
            }
        }
    } catch (const std::exception&) {
        // Unreadable: download again.
    }
    ASSETS_LOG("Asset %s: doesn't have valid local copy -> download", info.name.c_str());
    return false;
}

// A failed probe answers false, so the load goes on without a resume.
void AssetsImpl::isHttpRangeSupported(const Assets::Info& info, const std::function<void(bool)>& callback) {
    service_.httpHead(
        Request(info.url),
        [callback](const net::HttpResponse&& response) {
            bool supported = false;
            // The whole line has to match, case and spacing included: "Accept-Ranges: Bytes" gives
            // false.
            for (const std::string& line : response.headers)
                if (line == "Accept-Ranges: bytes") {
                    supported = true;
                    break;
                }
            ASSETS_LOG("Resume supported: %s", supported ? "true" : "false");
            callback(supported);
        },
        [callback](const net::HttpError&&) { callback(false); }, false);
}

void AssetsImpl::reportLoadProgress(const Assets::Info& info) {
    const std::string path = assetFilePath(info.name);
    // Stored before the early return, because the success report needs the path even when nobody
    // asked for progress.
    results_[info.name] = path;
    if (!onProgress_) return;
    loadedBytes_ += static_cast<double>(info.size);
    // The copies are taken before loaded_ and pendingNames_ change, while loadedBytes_ already
    // includes this asset. With B of 300 bytes and a of 100, the first report shows nothing
    // loaded, both pending and 300 of 400 bytes; the second shows B loaded, a pending and 400 of
    // 400.
    const std::map<std::string, std::string> loaded = loaded_;
    const std::vector<std::string> pending = pendingNames_;
    const double total = totalBytes_, done = loadedBytes_;
    Assets::OnProgress onProgress = onProgress_;
    service_.post([onProgress, loaded, pending, total, done] { onProgress(loaded, pending, total, done); });
    loaded_[info.name] = path;
    for (auto it = pendingNames_.begin(); it != pendingNames_.end(); ++it)
        if (*it == info.name) {
            pendingNames_.erase(it);
            break;
        }
}

void AssetsImpl::reportLoadSuccess(const std::map<std::string, std::string>& results) {
    // The report holds the worker: it goes on the main thread after the callback.
    auto self = shared_from_this();
    const std::map<std::string, std::string> copy = results;
    service_.post([self, copy] { self->onSuccess_(copy); });
}

void AssetsImpl::reportLoadError(std::vector<std::string> failed, Assets::ErrorCode code, const std::string& message) {
    auto self = shared_from_this();
    service_.post([self, failed, code, message] { self->onError_(self->names_, failed, code, message); });
}

}  // namespace assets
}  // namespace qvs
