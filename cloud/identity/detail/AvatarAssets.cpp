// The avatar images of the cached profile: kept under "avatarAssets/" in the
// application-data folder, each with its hash under "avatarAsset#" + file name,
// downloaded again only when the stored hash or the file's size disagrees.
#include <identity/IdentityLevel2.h>

#include <assets/AssetFiles.h>
#include <core/CloudRegistry.h>
#include <core/Exception.h>
#include <core/HttpDataWriter.h>
#include <core/Log.h>
#include <io/AppDataFileSystem.h>
#include <io/AppDataOutputStream.h>
#include <io/InputStream.h>
#include <lang/Log.h>
#include <net/HttpRequest.h>

#include <mutex>

namespace qvs {

namespace {

constexpr const char* FILE_NAME = "identity/IdentityLevel2";
// What an error answer's body may add to the exception message.
constexpr size_t ERROR_BODY_LIMIT = 4096;

// The text after the URL's last "/" ("" without one).
std::string avatarFileName(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(slash + 1);
}

// A name that stays a file inside the avatar folder: the asset names' rule (no
// "..", "\\", ":" or control characters; not ".").
bool isSafeFileName(const std::string& name) { return assets::isValidAssetName(name); }

// True when the local copy is there with the asset's size. Logs and answers
// false when it cannot be opened.
bool localCopyMatches(const std::string& path, int64_t size) {
    try {
        lang::Ptr<io::InputStream> in = io::AppDataFileSystem::openInputStream(path);
        return static_cast<int64_t>(in->available()) == size;
    } catch (const lang::Exception& e) {
        lang::log::log("Identity/IdentityLevel2", FILE_NAME, "fetchAvatarAssets", __LINE__, lang::log::WARNING,
                       "Unable to open local file while it was supposed to exist: Failed to open file %s : %s ",
                       path.c_str(), e.what());
        return false;
    }
}

// Downloads url into path; the file is replaced only by a whole, right-sized body.
void download(const std::string& url, const std::string& path, int64_t size) {
    lang::Ptr<io::OutputStream> out = io::AppDataFileSystem::createOutputStream(path, true);
    auto* file = dynamic_cast<io::AppDataOutputStream*>(out.get());
    core::HttpDataWriter writer(out);
    std::mutex errorLock;
    std::string errorBody;  // the first bytes, for the message of an error answer
    net::HttpRequest request;
    request.setReceiveCallback([&](const void* data, size_t n) {
        {
            std::lock_guard<std::mutex> g(errorLock);
            if (errorBody.size() < ERROR_BODY_LIMIT)
                errorBody.append(static_cast<const char*>(data), std::min(n, ERROR_BODY_LIMIT - errorBody.size()));
        }
        return writer.writeFunc(data, n);
    });
    net::HttpResponse response;
    try {
        response = request.get(url);
    } catch (...) {
        if (file) file->discard();
        throw;
    }
    if (response.statusCode != 200) {
        if (file) file->discard();
        qvs::log("Identity", FILE_NAME, "fetchAvatarAssets", __LINE__, "Unable to load resource %s (%d)", url.c_str(),
                 response.statusCode);
        std::lock_guard<std::mutex> g(errorLock);
        throw Exception("Unable to load resource " + url + " : " + errorBody, response.statusCode);
    }
    if (writer.failed() || writer.bytesWritten() != static_cast<uint64_t>(size)) {
        if (file) file->discard();
        throw Exception("Incorrect filesize", -1);
    }
    writer.releaseStream();
    if (file && !file->finish()) throw Exception("Unable to store resource " + url, -1);
}

}  // namespace

void IdentityLevel2::fetchAvatarAssets() {
    const std::vector<UserProfile::ImageAsset> assets = getUserProfile().getImageAssets();
    CloudRegistry registry;
    for (const UserProfile::ImageAsset& asset : assets) {
        const std::string name = avatarFileName(asset.url);
        const std::string path = AVATAR_FOLDER + name;
        if (!isSafeFileName(name)) {
            qvs::log("Identity", FILE_NAME, "fetchAvatarAssets", __LINE__, "Skipping avatar with unusable name: %s",
                     asset.url.c_str());
            continue;
        }
        const std::string stored = registry.getValue(AVATAR_KEY_PREFIX + name);
        if (!stored.empty() && stored == asset.hash) {
            const bool matches = localCopyMatches(path, asset.size);
            if (matches) {
                recordAvatarPath(asset.dimension, path);
                continue;
            }
        }
        download(asset.url, path, asset.size);
        registry.setValue(AVATAR_KEY_PREFIX + name, asset.hash);
        recordAvatarPath(asset.dimension, path);
    }
}

}  // namespace qvs
