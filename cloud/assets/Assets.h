// The assets service: named content files that the game asks for by name. One
// metadata request per load names every asset; each asset without a valid local
// copy is downloaded from its CDN address (checked by size and MD5) into the
// application-data folder under "assets_service/". Results reach the caller on
// the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <core/IdentitySessionBase.h>

namespace qvs {

namespace assets {
struct AssetsOptions;
}

class Assets {
public:
    // One asset as the server announces it.
    struct Info {
        std::string name;  // never empty: the key of the asset in every map
        std::string hash;  // MD5 of the content, lower-case hexadecimal
        std::string url;   // where the file is downloaded from
        int64_t size = 0;  // bytes
    };

    enum ErrorCode { ASSETS_NOT_FOUND = -1, LOAD_FAILED = -100 };

    enum SegmentBackend { SEGMENT_BACKEND_NONE = 0, SEGMENT_BACKEND_BRIGHTELM = 1, SEGMENT_BACKEND_PROFILER = 2 };

    // name -> local path ("assets_service/" + name, relative to the application data)
    using OnSuccess = std::function<void(const std::map<std::string, std::string>& paths)>;
    using OnError = std::function<void(const std::vector<std::string>& requested,
                                       const std::vector<std::string>& failed, ErrorCode code,
                                       const std::string& message)>;
    // (assets loaded before this report, names still pending, total bytes, bytes loaded)
    using OnProgress = std::function<void(const std::map<std::string, std::string>& loaded,
                                          const std::vector<std::string>& pending, double totalBytes,
                                          double loadedBytes)>;

    // Throws qvs::Exception "Assets: Identity is null." for an empty identity.
    Assets(const std::shared_ptr<IdentitySessionBase>& identity, int segmentBackend);
    // With every option given (range probing included).
    Assets(const std::shared_ptr<IdentitySessionBase>& identity, const assets::AssetsOptions& options);
    virtual ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // Exactly one of onSuccess and onError is called later, on the main thread,
    // after zero or more progress reports (none when onProgress is empty). Loads
    // given an empty onSuccess or onError send nothing.
    void load(const std::vector<std::string>& names, const OnSuccess& onSuccess, const OnError& onError,
              const OnProgress& onProgress);
    // option is handed to the loaders unchanged.
    void load(const std::vector<std::string>& names, int option, const OnSuccess& onSuccess, const OnError& onError,
              const OnProgress& onProgress);

    // "assets_service/" + name when that file can be read now, else "". No network.
    std::string getAssetPath(const std::string& name);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
