// Location parsing for the virtual file system.
#include <io/URI.h>

namespace io {

// Cuts a location into its parts from left to right, without decoding them. A "/" before the first
// ":" rules out a scheme. "file:a?x#y" gives "file", "a?x", "x" and "y".
URI::URI(const std::string& t) : text(t) {
    if (text.empty()) return;
    size_t rest = 0;
    size_t colon = text.find_first_of(":/");
    if (colon != std::string::npos && text[colon] == ':') {
        scheme = text.substr(0, colon);
        rest = colon + 1;
    }
    size_t end = text.size();
    size_t mark = text.find_first_of("?#", rest);
    if (mark != std::string::npos) {
        if (text[mark] == '?') {
            size_t hash = text.find('#', mark + 1);
            query = text.substr(mark + 1, hash == std::string::npos ? std::string::npos : hash - mark - 1);
            if (hash != std::string::npos) {
                fragment = text.substr(hash + 1);
                end = hash;
            }
        } else {
            // The "#" came first, so a later "?" belongs to the fragment.
            fragment = text.substr(mark + 1);
            end = mark;
        }
    }
    schemeSpecificPart = text.substr(rest, end - rest);
}

}  // namespace io
