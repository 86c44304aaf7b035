// Reading the bundle's info file.
#include <bundle/BundleInfo.h>

#include <fstream>
#include <sstream>

#include <io/AppFolders.h>
#include <lang/Log.h>

namespace platform {

// Reads the bundle's JSON info file into a dictionary and answers lookups in it. loadMain() hands
// the file's text to parse(), and turns an exception from there into a logged warning and an empty
// dictionary.
BundleInfo BundleInfo::parse(const std::string& text) {
    util::JSON value = util::JSON::parse(text);
    value.checkType(util::JSON::Type::Object);
    BundleInfo info;
    info.values_ = std::move(value);
    return info;
}

BundleInfo BundleInfo::loadMain() {
    // Joined without a separator, so the bundle path must end in "/".
    const std::string path = io::getBundlePath() + FILE_NAME;
    std::ifstream in(path, std::ios::binary);
    if (!in) return BundleInfo();
    std::stringstream text;
    text << in.rdbuf();
    try {
        return parse(text.str());
    } catch (const std::exception& e) {
        lang::log::log("BundleInfo", __FILE__, __func__, __LINE__, lang::log::WARNING,
                       "Bundle info file %s unusable: %s", path.c_str(), e.what());
        return BundleInfo();
    }
}

bool BundleInfo::has(const std::string& key) const {
    return values_.has(key);
}

std::string BundleInfo::stringValue(const std::string& key) const {
    // A default-built BundleInfo need not hold an object, so the type is checked before the
    // lookup.
    if (values_.type() != util::JSON::Type::Object) return std::string();
    const util::JSON* v = values_.tryGet(key);
    if (!v || v->type() != util::JSON::Type::String) return std::string();
    return v->asString();
}

}  // namespace platform
