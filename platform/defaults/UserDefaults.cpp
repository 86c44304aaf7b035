// The user defaults' file and lookups.
#include <defaults/UserDefaults.h>

#include <cstdlib>
#include <strings.h>

#include <lang/Log.h>
#include <statefile/StateFile.h>

namespace platform {
namespace {

// Keeps settings in memory as one JSON object backed by a single state file. Lookups and changes
// go through ensureLoaded(), which reads the file on first need; changes only mark the object
// dirty, and synchronize() writes it and then loads the file again. reset() drops everything in
// memory, pending changes included.
StateFile& file() {
    static StateFile f(UserDefaults::FILE_NAME, "UserDefaults");
    return f;
}

bool textIsTrue(const std::string& text) {
    if (strcasecmp(text.c_str(), "yes") == 0 || strcasecmp(text.c_str(), "true") == 0) return true;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // strtod() reads a leading number, so "1" and "2abc" are true while "0" is false. When it
    // reads none, as for "abc", end stays at begin.
    return end != begin && number != 0.0;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults;
    return defaults;
}

util::JSON UserDefaults::parse(const std::string& text) {
    if (text.empty()) return util::JSON(util::JSON::Type::Object);
    util::JSON value = util::JSON::parse(text);
    value.checkType(util::JSON::Type::Object);
    return value;
}

void UserDefaults::ensureLoaded() const {
    if (loaded_) return;
    // Set before the load, so a file that cannot be used is not tried again at every lookup; the
    // empty object below then stays.
    loaded_ = true;
    values_ = util::JSON(util::JSON::Type::Object);
    file().load([this](const std::string& bytes) { values_ = parse(bytes); });
}

bool UserDefaults::synchronize() {
    ensureLoaded();
    if (dirty_) {
        std::string text;
        try {
            text = values_.toString(true);
        } catch (const util::JSON::NotUTF8& e) {
            // Only reachable if a value bypassed setObject; the last good file stays.
            lang::log::log("UserDefaults", __FILE__, "synchronize", __LINE__, lang::log::ERROR,
                           "Defaults not written: %s", e.what());
            return false;
        }
        if (!file().save(text)) return false;
        dirty_ = false;
    }
    // Forces a new read even when nothing was pending. It replaces values_, so pointers obtained
    // earlier from objectForKey() must not be used afterwards.
    loaded_ = false;
    ensureLoaded();
    return true;
}

const util::JSON* UserDefaults::objectForKey(const std::string& key) const {
    ensureLoaded();
    return values_.tryGet(key);
}

bool UserDefaults::boolForKey(const std::string& key) const {
    const util::JSON* v = objectForKey(key);
    if (!v) return false;
    switch (v->type()) {
        case util::JSON::Type::Bool:
            return v->asBool();
        case util::JSON::Type::Number:
            return v->asNumber().doubleValue != 0.0;
        case util::JSON::Type::String:
            return textIsTrue(v->asString());
        default:
            return false;
    }
}

void UserDefaults::setObject(const std::string& key, const util::JSON& value) {
    try {
        // Key and value are both checked before values_ is touched: one text that is not UTF-8
        // would make toString() fail and keep all the other values from being written.
        util::JSON(key).checkText();
        value.checkText();
    } catch (const util::JSON::NotUTF8& e) {
        lang::log::log("UserDefaults", __FILE__, "setObject", __LINE__, lang::log::WARNING,
                       "Value not set: %s", e.what());
        return;
    }
    ensureLoaded();
    values_[key] = value;
    dirty_ = true;
}

void UserDefaults::removeObject(const std::string& key) {
    ensureLoaded();
    // A key that is not there leaves dirty_ as it was, so it causes no write.
    if (values_.remove(key)) dirty_ = true;
}

void UserDefaults::reset() {
    loaded_ = false;
    dirty_ = false;
    values_ = util::JSON();
}

}  // namespace platform
