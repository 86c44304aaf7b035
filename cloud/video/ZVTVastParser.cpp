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

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Whole-text equality of a name with one of the rules' names.
inline bool same(const char* name, const char* rule) {
    while (*rule && *name == *rule) ++name, ++rule;
    return *name == *rule;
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

ZVTVastParser::ZVTVastParser(const std::string& text) : text_(text) {}

bool ZVTVastParser::isVideoTypeSupported(const std::string& type) {
    return type == "video/mp4" || type == "video/m4v" || type == "video/quicktime";
}

VastValues ZVTVastParser::parse() {
    pugi::xml_document doc;
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;
    pugi::xml_parse_result parsed = doc.load_buffer(text_.data(), text_.size(), options, pugi::encoding_utf8);
    // After a fault the elements still open where it stopped end nothing.
    pugi::xml_node unfinished;
    if (!parsed) unfinished = innermostOpen(text_, doc, static_cast<size_t>(parsed.offset));
    walk(doc, unfinished);
    if (!parsed) parseErrorOccurred(parsed.description());
    lastOfKey_.clear();
    return std::move(result_);
}

// pugixml's own walk (no recursion, so a deep document cannot exhaust the
// stack) gives the nodes in document order with their depth; an element ends
// when the walk comes back to its depth or above, or at the end of the walk.
struct ZVTVastParser::Walker : pugi::xml_tree_walker {
    explicit Walker(ZVTVastParser& p) : parser(p) {}
    // Ends the open elements at depth d and deeper.
    void endTo(int d) {
        while (!open.empty() && open.back().depth >= d) {
            parser.didEndElement(open.back().name);
            open.pop_back();
        }
    }
    bool for_each(pugi::xml_node& n) override {
        const pugi::xml_node_type t = n.type();
        if (t == pugi::node_element) {
            const int d = depth();
            endTo(d);
            const Name name = classify(n.name());
            parser.didStartElement(name, n);
            open.emplace_back(name, d);
        } else if ((t == pugi::node_pcdata || t == pugi::node_cdata) && parser.storingChars_) {
            // Ends are due before text only when it is kept; otherwise they
            // wait for the next element, with nothing reported in between.
            endTo(depth());
            if (parser.storingChars_) parser.foundCharacters(n.value());
        }
        return true;
    }
    struct Open {
        Open(Name n, int d) : name(n), depth(d) {}
        Name name;
        int depth;
    };
    ZVTVastParser& parser;
    std::vector<Open> open;  // elements started and not ended, innermost last
};

void ZVTVastParser::walk(const pugi::xml_node& document, const pugi::xml_node& unfinished) {
    Walker walker(*this);
    pugi::xml_node root = document;
    root.traverse(walker);
    // What is still open is the last node's line of elements. After a fault, the
    // innermost element open where the parser stopped and those around it end
    // nothing; the ones inside it were closed before the fault and end.
    int openDepth = -1;  // depth of the innermost element open at a fault
    for (pugi::xml_node e = unfinished; e && e != document; e = e.parent()) ++openDepth;
    walker.endTo(openDepth + 1);
}

// One comparison per element: the first letter picks the only candidate.
ZVTVastParser::Name ZVTVastParser::classify(const char* n) {
    auto is = [n](const char* s, Name id) { return same(n, s) ? id : OTHER; };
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
        if (same(n, "ClickThrough")) return CLICK_THROUGH;
        return is("ClickTracking", CLICK_TRACKING);
    default: return OTHER;
    }
}

void ZVTVastParser::didStartElement(Name id, const pugi::xml_node& element) {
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
        if (id == CLICK_THROUGH) {
            key = "ClickThrough";
        } else if (id == CLICK_TRACKING) {
            key = "ClickTracking";
        } else if (id == MEDIA_FILE && !isWrapper_) {
            pugi::xml_attribute type = element.attribute("type");
            if (type && isVideoTypeSupported(type.value())) {
                pugi::xml_attribute delivery = element.attribute("delivery");
                add("type", type.value(), std::strlen(type.value()));
                // A file without the (required) attribute is stored with an empty delivery.
                const char* d = delivery ? delivery.value() : "";
                add("delivery", d, std::strlen(d));
                key = "MediaFile";
            }
        } else if (id == MEDIA_FILE) {
            // a wrapper's file: no key
        } else if (id == TRACKING) {
            pugi::xml_attribute event = element.attribute("event");
            if (event) key = event.value();
        } else {
            key = candidate;
        }
    } else {
        key = candidate;
    }
    if (key) {
        key_ = key;
        storingChars_ = true;
    }
}

void ZVTVastParser::foundCharacters(const char* text) {
    if (!storingChars_) return;
    const size_t length = std::strlen(text);
    if (gathered_) {
        value_.append(text, length);
    } else if (!piece_) {
        piece_ = text;
        pieceLength_ = length;
    } else {
        value_.assign(piece_, pieceLength_);
        value_.append(text, length);
        gathered_ = true;
    }
}

void ZVTVastParser::didEndElement(Name name) {
    if (key_ && *key_ && (gathered_ || piece_)) {
        const char* b = gathered_ ? value_.data() : piece_;
        const char* e = b + (gathered_ ? value_.size() : pieceLength_);
        while (b < e && isTrimmed(*b)) ++b;
        while (e > b && isTrimmed(e[-1])) --e;
        if (b < e) add(key_, b, static_cast<size_t>(e - b));
    }
    key_ = nullptr;
    piece_ = nullptr;
    pieceLength_ = 0;
    if (gathered_) value_.clear();
    gathered_ = false;
    storingChars_ = false;
    if (isCreative_ && name == LINEAR)
        isLinearCreative_ = false;
    else if (name == CREATIVE)
        isCreative_ = false;
}

void ZVTVastParser::add(const char* key, const char* text, size_t length) {
    // A handful of keys recur (impressions, quartiles); past this many distinct
    // ones a value is placed by the ordinary search.
    static const size_t KNOWN_KEYS = 32;
    for (LastOfKey& last : lastOfKey_) {
        if (last.given == key || same(key, last.key->c_str())) {
            last.at = result_.emplace_hint(std::next(last.at), std::piecewise_construct,
                                           std::forward_as_tuple(*last.key), std::forward_as_tuple(text, length));
            return;
        }
    }
    auto at =
        result_.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(text, length));
    if (lastOfKey_.size() < KNOWN_KEYS) lastOfKey_.push_back({key, &at->first, at});
}

void ZVTVastParser::parseErrorOccurred(const std::string& error) {
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Parse error: %s", error.c_str());
}

}  // namespace ads
}  // namespace qvs
