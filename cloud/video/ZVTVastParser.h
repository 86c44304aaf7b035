// Reads one VAST description into flat values by the reader's element rules,
// driven by a document-order walk of the parsed XML (names as written, no
// namespaces, no DTD or external entities). On malformed XML the values read
// before the fault count. One parse per object; any thread.
#pragma once

#include <string>

#include <video/VastValues.h>

namespace qvs {
namespace ads {

class ZVTVastParser {
public:
    // text must outlive parse().
    explicit ZVTVastParser(const std::string& text);

    VastValues parse();

    static bool isVideoTypeSupported(const std::string& type);

    // The walk's steps; attributes are looked up by the callee.
    struct Attributes {
        virtual ~Attributes() = default;
        // Null when absent.
        virtual const char* get(const char* name) const = 0;
    };
    void didStartElement(const char* name, const Attributes& attributes);
    void foundCharacters(const char* text);
    void didEndElement(const char* name);
    void parseErrorOccurred(const std::string& error);

private:
    const std::string& text_;
    std::string key_;
    bool hasKey_ = false;
    std::string value_;
    bool storingChars_ = false;
    bool isCreative_ = false;
    bool isLinearCreative_ = false;
    bool isWrapper_ = false;
    VastValues result_;
};

}  // namespace ads
}  // namespace qvs
