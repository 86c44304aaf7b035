// The application's user defaults: one JSON object of keys and values in the file
// "UserDefaults.json" of the application-data folder. Values set here are written
// by synchronize(); synchronize() also reads back what another writer left in the
// file. A damaged file is logged and moved aside (see platform::StateFile) and the
// defaults start empty. Main thread only.
#pragma once

#include <string>

#include <util/JSON.h>

namespace platform {

class UserDefaults {
public:
    static constexpr const char* FILE_NAME = "UserDefaults.json";

    // The process-wide defaults; loaded from the file on first use.
    static UserDefaults& standard();

    // The object of a file's text: throws util::JSON::JSONException when the text
    // is not one JSON object (an empty text is an empty object).
    static util::JSON parse(const std::string& text);

    // Writes pending changes, then reloads the file. False when the write failed
    // (the values set stay pending and in memory).
    bool synchronize();

    // Null when absent.
    const util::JSON* objectForKey(const std::string& key) const;
    bool hasKey(const std::string& key) const { return objectForKey(key) != nullptr; }
    // A Bool as itself, a Number as non-zero, a String "YES"/"true"/"1" (any case)
    // or a non-zero number text; false for everything else and when absent.
    bool boolForKey(const std::string& key) const;

    // A key or value the file could not hold (text that is not UTF-8) is refused
    // with a WARNING, and the defaults stay as they were.
    void setObject(const std::string& key, const util::JSON& value);
    void setBool(const std::string& key, bool value) { setObject(key, util::JSON(value)); }
    void removeObject(const std::string& key);

    // Forgets everything in memory (tests, after changing the data folder); the
    // next access loads the file again.
    void reset();

private:
    UserDefaults() = default;
    void ensureLoaded() const;

    mutable bool loaded_ = false;
    mutable util::JSON values_;
    bool dirty_ = false;
};

}  // namespace platform
