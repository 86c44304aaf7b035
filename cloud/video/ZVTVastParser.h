// Reads one VAST description into flat values by the reader's element rules,
// driven by a document-order walk of the parsed XML (names as written, no
// namespaces, no DTD or external entities). On malformed XML the values read
// before the fault count. One parse per object; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <video/VastValues.h>

namespace pugi {
class xml_node;
}

namespace qvs {
namespace ads {

class ZVTVastParser {
public:
    // text must outlive parse().
    explicit ZVTVastParser(const std::string& text);

    VastValues parse();

    static bool isVideoTypeSupported(const std::string& type);

private:
    // The element names the rules tell apart; OTHER for every other name.
    enum Name { OTHER, IMPRESSION, ERROR_ELEMENT, VAST_AD_TAG_URI, WRAPPER, CREATIVE, LINEAR, CLICK_THROUGH,
                CLICK_TRACKING, MEDIA_FILE, TRACKING };
    static Name classify(const char* name);

    // The walk and its steps; element is the node that starts (its attributes).
    struct Walker;
    void walk(const pugi::xml_node& document, const pugi::xml_node& unfinished);
    void didStartElement(Name name, const pugi::xml_node& element);
    void foundCharacters(const char* text);
    void didEndElement(Name name);
    void parseErrorOccurred(const std::string& error);

    // Adds (key, text) after the values already under key.
    void add(const char* key, const char* text, size_t length);

    const std::string& text_;
    // The key of the current element's text: a name of the rules or an attribute
    // value of the document being walked (it lives for the walk); null for none.
    const char* key_ = nullptr;
    // The current element's text: one piece in place while it is one, else gathered.
    const char* piece_ = nullptr;
    size_t pieceLength_ = 0;
    bool gathered_ = false;
    std::string value_;
    bool storingChars_ = false;
    bool isCreative_ = false;
    bool isLinearCreative_ = false;
    bool isWrapper_ = false;
    VastValues result_;
    // The last value added under each of the first keys seen: the next value of
    // that key goes right after it (the order of equal keys) with no search.
    struct LastOfKey {
        const char* given;  // as first given: a rules' name is always the same text
        const std::string* key;
        VastValues::iterator at;
    };
    std::vector<LastOfKey> lastOfKey_;
};

}  // namespace ads
}  // namespace qvs
