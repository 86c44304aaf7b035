// The VAST element rules over a pugixml document walk.
#include <video/ZVTVastParser.h>

#include <pugixml.hpp>

#include <cstring>
#include <vector>

#include <lang/Log.h>

namespace qvs {
namespace ads {
namespace {

const char* TAG = "Ads/VideoPlayer";

struct NodeAttributes : ZVTVastParser::Attributes {
    explicit NodeAttributes(pugi::xml_node n) : node(n) {}
    const char* get(const char* name) const override {
        pugi::xml_attribute a = node.attribute(name);
        return a ? a.value() : nullptr;
    }
    pugi::xml_node node;
};

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The last node in document order: the deepest last descendant.
pugi::xml_node lastNode(pugi::xml_node root) {
    pugi::xml_node n = root;
    while (n.last_child()) n = n.last_child();
    return n;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the source text of node ends, npos when it cannot be told. *selfClosed:
// an element written as "<name .../>".
size_t endOfNode(const std::string& text, pugi::xml_node node, bool* selfClosed) {
    *selfClosed = false;
    const ptrdiff_t off = node.offset_debug();
    if (off < 0) return std::string::npos;
    const size_t p = static_cast<size_t>(off);
    switch (node.type()) {
    case pugi::node_pcdata: {
        const size_t lt = text.find('<', p);
        return lt == std::string::npos ? text.size() : lt;
    }
    case pugi::node_cdata: {
        const size_t e = text.find("]]>", p);
        return e == std::string::npos ? std::string::npos : e + 3;
    }
    case pugi::node_element: {
        char quote = 0;
        for (size_t i = p; i < text.size(); ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                *selfClosed = i > p && text[i - 1] == '/';
                return i + 1;
            }
        }
        return std::string::npos;
    }
    case pugi::node_comment: {
        const size_t e = text.find("-->", p);
        return e == std::string::npos ? std::string::npos : e + 3;
    }
    case pugi::node_pi: {
        const size_t e = text.find("?>", p);
        return e == std::string::npos ? std::string::npos : e + 2;
    }
    default:
        return std::string::npos;
    }
}

// After a fault, the innermost element still open where the parser stopped (null
// when none): the last node and those of its ancestors whose end tag was not
// read before the fault's offset.
pugi::xml_node innermostOpen(const std::string& text, pugi::xml_node root, size_t faultOffset) {
    pugi::xml_node last = lastNode(root);
    if (last == root) return pugi::xml_node();
    bool selfClosed;
    size_t pos = endOfNode(text, last, &selfClosed);
    pugi::xml_node chain = last.type() == pugi::node_element && !selfClosed ? last : last.parent();
    if (pos == std::string::npos) return last.type() == pugi::node_element ? last : last.parent();
    for (; chain && chain.type() == pugi::node_element; chain = chain.parent()) {
        while (pos < text.size() && isSpace(text[pos])) ++pos;
        const std::string endTag = std::string("</") + chain.name();
        if (text.compare(pos, endTag.size(), endTag) != 0) break;
        size_t gt = pos + endTag.size();
        while (gt < text.size() && isSpace(text[gt])) ++gt;
        if (gt >= text.size() || text[gt] != '>' || gt >= faultOffset) break;
        pos = gt + 1;
    }
    return chain && chain.type() == pugi::node_element ? chain : pugi::xml_node();
}

}  // namespace

ZVTVastParser::ZVTVastParser(const std::string& text) : text_(text) { value_.reserve(128); }

bool ZVTVastParser::isVideoTypeSupported(const std::string& type) {
    return type == "video/mp4" || type == "video/m4v" || type == "video/quicktime";
}

VastValues ZVTVastParser::parse() {
    pugi::xml_document doc;
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;
    pugi::xml_parse_result parsed = doc.load_buffer(text_.data(), text_.size(), options, pugi::encoding_utf8);
    // After a fault the elements still open where it stopped end nothing.

    // pugixml's own walk (no recursion, so a deep document cannot exhaust the
    // stack) gives the nodes in document order with their depth; an element
    // ends when the walk comes back to its depth or above.
    struct Walker : pugi::xml_tree_walker {
        ZVTVastParser* self = nullptr;
        pugi::xml_node unfinished;  // innermost element open at a fault; null without one
        std::vector<std::pair<pugi::xml_node, int>> open;  // elements started, innermost last
        bool stillOpen(pugi::xml_node e) const {
            for (pugi::xml_node o = unfinished; o; o = o.parent())
                if (o == e) return true;
            return false;
        }
        void endTo(int d) {
            while (!open.empty() && open.back().second >= d) {
                pugi::xml_node e = open.back().first;
                open.pop_back();
                if (!stillOpen(e)) self->didEndElement(e.name());
            }
        }
        bool for_each(pugi::xml_node& n) override {
            const int d = depth();
            endTo(d);
            const pugi::xml_node_type t = n.type();
            if (t == pugi::node_element) {
                self->didStartElement(n.name(), NodeAttributes(n));
                open.emplace_back(n, d);
            } else if (t == pugi::node_pcdata || t == pugi::node_cdata) {
                self->foundCharacters(n.value());
            }
            return true;
        }
    };
    Walker walker;
    walker.self = this;
    // After a fault the elements still open where it stopped end nothing.
    if (!parsed) walker.unfinished = innermostOpen(text_, doc, static_cast<size_t>(parsed.offset));
    doc.traverse(walker);
    walker.endTo(0);
    if (!parsed) parseErrorOccurred(parsed.description());
    return std::move(result_);
}

namespace {

enum Name { OTHER, IMPRESSION, ERROR_ELEMENT, VAST_AD_TAG_URI, WRAPPER, CREATIVE, LINEAR, CLICK_THROUGH,
            CLICK_TRACKING, MEDIA_FILE, TRACKING };

// One comparison per element: the first letter picks the only candidate.
Name classify(const char* n) {
    auto is = [n](const char* s, Name id) { return std::strcmp(n, s) == 0 ? id : OTHER; };
    switch (n[0]) {
    case 'I': return is("Impression", IMPRESSION);
    case 'E': return is("Error", ERROR_ELEMENT);
    case 'V': return is("VASTAdTagURI", VAST_AD_TAG_URI);
    case 'W': return is("Wrapper", WRAPPER);
    case 'L': return is("Linear", LINEAR);
    case 'M': return is("MediaFile", MEDIA_FILE);
    case 'T': return is("Tracking", TRACKING);
    case 'C':
        if (n[1] == 'r') return is("Creative", CREATIVE);
        if (std::strcmp(n, "ClickThrough") == 0) return CLICK_THROUGH;
        return is("ClickTracking", CLICK_TRACKING);
    default: return OTHER;
    }
}

}  // namespace

void ZVTVastParser::didStartElement(const char* name, const Attributes& attributes) {
    const Name id = classify(name);
    if (id == OTHER) return;  // no key: the key of an element around it stays
    if (!isWrapper_ && id == WRAPPER) isWrapper_ = true;
    const char* candidate = nullptr;
    if (id == IMPRESSION)
        candidate = "Impression";
    else if (isWrapper_ && id == VAST_AD_TAG_URI)
        candidate = "VASTAdTagURI";
    else if (id == ERROR_ELEMENT)
        candidate = "Error";
    else if (id == CREATIVE)
        isCreative_ = true;
    if (isCreative_ && id == LINEAR) isLinearCreative_ = true;

    const char* key = nullptr;
    if (isLinearCreative_) {
        if (id == CLICK_THROUGH || id == CLICK_TRACKING) {
            key = name;
        } else if (id == MEDIA_FILE && !isWrapper_) {
            const char* type = attributes.get("type");
            if (type && isVideoTypeSupported(type)) {
                const char* delivery = attributes.get("delivery");
                result_.emplace("type", type);
                // A file without the (required) attribute is stored with an empty delivery.
                result_.emplace("delivery", delivery ? delivery : "");
                key = "MediaFile";
            }
        } else if (id == MEDIA_FILE) {
            // a wrapper's file: no key
        } else if (id == TRACKING) {
            key = attributes.get("event");
        } else {
            key = candidate;
        }
    } else {
        key = candidate;
    }
    if (key) {
        key_ = key;
        hasKey_ = true;
        storingChars_ = true;
    }
}

void ZVTVastParser::foundCharacters(const char* text) {
    if (storingChars_) value_ += text;
}

void ZVTVastParser::didEndElement(const char* name) {
    if (hasKey_ && !key_.empty()) {
        std::string trimmed = trim(value_);
        if (!trimmed.empty()) result_.emplace(key_, std::move(trimmed));
    }
    if (hasKey_) key_.clear();
    hasKey_ = false;
    if (!value_.empty()) value_.clear();
    storingChars_ = false;
    if (name[0] != 'L' && name[0] != 'C') return;
    if (isCreative_ && std::strcmp(name, "Linear") == 0)
        isLinearCreative_ = false;
    else if (std::strcmp(name, "Creative") == 0)
        isCreative_ = false;
}

void ZVTVastParser::parseErrorOccurred(const std::string& error) {
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Parse error: %s", error.c_str());
}

}  // namespace ads
}  // namespace qvs
