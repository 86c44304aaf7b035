// Stand-in for the system's general pasteboard: one string, in memory, for the
// life of the process. Main thread only.
#pragma once

#include <string>

namespace qvs {
namespace ads {

class Pasteboard {
public:
    static Pasteboard& general();

    void setString(const std::string& text) { text_ = text; }
    const std::string& string() const { return text_; }

private:
    std::string text_;
};

}  // namespace ads
}  // namespace qvs
