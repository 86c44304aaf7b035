/*
 * Turns the service's JSON answer into asset records and a list of failed names, and maps a
 * segment backend to the API version. Both readers parse the body anew and read only their own
 * list, so they can be called in any order on the same text. JSON errors are logged and replaced
 * by a general qvs::Exception, so callers need not know the JSON library's exception type.
 */
#include <assets/AssetsJsonParser.h>

#include <core/Exception.h>
#include <core/Log.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace qvs {
namespace assets {
namespace {

void logJsonError(const std::exception& e) {
    qvs::log("Assets", "assets/AssetsJsonParser", "parse", __LINE__,
             "Caught lang exception while retrieving asset information: %s", e.what());
}

}  // namespace

// All or nothing: one bad entry throws, and the entries already read are lost with the local map.
std::map<std::string, Assets::Info> toAssetInfo(const std::string& body) {
    std::map<std::string, Assets::Info> result;
    try {
        const util::JSON root = util::JSON::parse(body);
        for (const util::JSON& a : root.getArray("assets")) {
            Assets::Info info;
            info.name = a.getString("name");
            // The name is the map key. The three empty checks throw with their own message, while
            // a missing field surfaces as the general parse error below.
            if (info.name.empty()) throw Exception("Received empty asset id from server");
            const util::JSON* cdn = a.tryGet("cdnURL");
            // "cdnURL" wins when it is a string; when absent, null or of another type, "url" is
            // used. An empty "cdnURL" string still counts as chosen, so it fails the next check
            // instead of falling back.
            info.url = cdn && cdn->type() == util::JSON::Type::String ? cdn->asString() : a.getString("url");
            if (info.url.empty()) throw Exception("Received empty asset URL from server");
            info.hash = a.getString("hash");
            if (info.hash.empty()) throw Exception("Received empty hash from server");
            info.size = a.get("size").asNumber().intValue;
            // emplace leaves an existing key alone, so a later entry of the same name is validated
            // and then ignored.
            result.emplace(info.name, info);
        }
    } catch (const util::JSON::JSONException& e) {
        logJsonError(e);
        throw Exception("Could not parse Asset info response from server");
    }
    return result;
}

std::vector<std::string> toFailedAssets(const std::string& body) {
    std::vector<std::string> failed;
    try {
        const util::JSON root = util::JSON::parse(body);
        for (const util::JSON& n : root.getArray("failedAssets")) failed.push_back(n.asString());
    } catch (const util::JSON::JSONException& e) {
        logJsonError(e);
        throw Exception("Could not parse failed Asset info response from server");
    }
    return failed;
}

std::string backendToApiVersion(int segmentBackend) {
    switch (segmentBackend) {
    case Assets::SEGMENT_BACKEND_NONE: return "1";
    case Assets::SEGMENT_BACKEND_BRIGHTELM: return "2";
    case Assets::SEGMENT_BACKEND_PROFILER:
        lang::log::log("Assets", "assets/Assets", "backendToApiVersion", __LINE__, lang::log::WARNING,
                       "SEGMENT_BACKEND_PROFILER has been deprecated. Use SEGMENT_BACKEND_BRIGHTELM instead!");
        return "2";
    default:
        lang::log::log("Assets", "assets/Assets", "backendToApiVersion", __LINE__, lang::log::ERROR,
                       "Unsupported segment backend: %d", segmentBackend);
        throw Exception("Unsupported segment backend.");
    }
}

}  // namespace assets
}  // namespace qvs
