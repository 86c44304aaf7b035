// The texts of one language of a text-group file, by key (byte-wise order).
#pragma once

#include <map>
#include <string>

#include <lang/Object.h>

namespace game {

class TextGroup : public lang::Object {
public:
    TextGroup();
    ~TextGroup() override;

    // The text under key; a missing key is stored as its own text and returned.
    std::string& getString(const std::string& key);
    void setString(const std::string& key, const std::string& text) { texts_[key] = text; }
    const std::map<std::string, std::string>& getTexts() const { return texts_; }

private:
    std::map<std::string, std::string> texts_;
};

}  // namespace game
