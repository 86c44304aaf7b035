// util::JSONWriter and util::JSON::toString.
#include <util/JSONWriter.h>

#include <util/JSON.h>

#include <lang/UTFConverter.h>

#include <cfloat>
#include <charconv>
#include <cmath>

namespace util {

JSONWriter::JSONWriter(bool pretty) : pretty_(pretty) { stack_.push_back(Level{0, true}); }

JSONWriter::~JSONWriter() = default;

void JSONWriter::newLine(size_t depth) {
    text_ += '\n';
    if (depth > 1) text_.append(depth - 1, '\t');
}

void JSONWriter::prefix(const std::string& key) {
    Level& top = stack_.back();
    if (!top.first) {
        text_ += ',';
        if (pretty_) newLine(stack_.size());
    }
    top.first = false;
    if (top.kind == static_cast<int>(JSON::Type::Object) || !key.empty()) {
        text_ += '"';
        appendEscaped(key);
        text_ += pretty_ ? "\": " : "\":";
    }
}

void JSONWriter::visit(const std::string& key) {
    prefix(key);
    text_ += "null";
}

void JSONWriter::visit(const std::string& key, bool value) {
    prefix(key);
    text_ += value ? "true" : "false";
}

void JSONWriter::visit(const std::string& key, int64_t intValue, double doubleValue) {
    prefix(key);
    char buffer[32];
    std::to_chars_result r;
    if (std::isnan(doubleValue)) {
        text_ += '0';
        return;
    }
    if (std::isinf(doubleValue)) doubleValue = doubleValue > 0 ? DBL_MAX : -DBL_MAX;
    // At 2 to the 63rd and beyond the integer is written only when it is what the
    // double rounds from (int64 values near the limits), so that it reads back unchanged.
    const bool beyondInt64 = std::fabs(doubleValue) >= 9223372036854775808.0 &&
                             static_cast<double>(intValue) != doubleValue;
    if (beyondInt64 || doubleValue != std::trunc(doubleValue)) {
        // printf's %.16g, independent of the process locale.
        r = std::to_chars(buffer, buffer + sizeof buffer, doubleValue, std::chars_format::general, 16);
    } else {
        r = std::to_chars(buffer, buffer + sizeof buffer, intValue);
    }
    // 32 bytes hold any of these texts ("-1.797693134862316e+308" is 23), so the
    // conversion cannot run out of room.
    text_.append(buffer, r.ptr);
}

void JSONWriter::visit(const std::string& key, const std::string& value) {
    prefix(key);
    text_ += '"';
    appendEscaped(value);
    text_ += '"';
}

void JSONWriter::begin(int kind, char bracket, const std::string& key) {
    prefix(key);
    stack_.push_back(Level{kind, true});
    text_ += bracket;
    if (pretty_) newLine(stack_.size());
}

void JSONWriter::end(char bracket) {
    stack_.pop_back();
    if (pretty_) newLine(stack_.size());
    text_ += bracket;
}

void JSONWriter::beginObject(const std::string& key) { begin(static_cast<int>(JSON::Type::Object), '{', key); }

void JSONWriter::endObject() { end('}'); }

void JSONWriter::beginArray(const std::string& key) { begin(static_cast<int>(JSON::Type::Array), '[', key); }

void JSONWriter::endArray() { end(']'); }

namespace {

void appendUnitEscape(std::string& out, uint32_t unit) {
    static const char digits[] = "0123456789ABCDEF";
    const char escape[6] = {'\\', 'u', digits[(unit >> 12) & 15], digits[(unit >> 8) & 15], digits[(unit >> 4) & 15],
                            digits[unit & 15]};
    out.append(escape, sizeof escape);
}

}  // namespace

// Every byte outside 32..126 is escaped; non-ASCII text goes through the UTF-8
// decoder and is written as UTF-16 units. Text the decoder refuses (a broken or
// overlong sequence, a surrogate, a value above U+10FFFF) is refused as a whole:
// any text written in its place would read back as another string, and two keys
// could become one.
void JSONWriter::appendEscaped(const std::string& text) {
    static const lang::UTFConverter utf8(lang::UTFConverter::UTF8);
    const uint8_t* const begin = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* p = begin;
    const uint8_t* const end = p + text.size();
    while (p < end) {
        const uint8_t* run = p;
        while (p < end && *p >= 32 && *p < 127 && *p != '"' && *p != '\\') ++p;
        text_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        if (p == end) break;
        const uint8_t c = *p;
        switch (c) {
            case '"': text_ += "\\\""; ++p; continue;
            case '\\': text_ += "\\\\"; ++p; continue;
            case '\b': text_ += "\\b"; ++p; continue;
            case '\t': text_ += "\\t"; ++p; continue;
            case '\n': text_ += "\\n"; ++p; continue;
            case '\f': text_ += "\\f"; ++p; continue;
            case '\r': text_ += "\\r"; ++p; continue;
            default: break;
        }
        if (c < 0x80) {
            appendUnitEscape(text_, c);
            ++p;
            continue;
        }
        size_t consumed = 0;
        uint32_t cp = 0;
        if (!utf8.decode(p, end, &consumed, &cp)) throw JSON::NotUTF8(text, static_cast<size_t>(p - begin));
        p += consumed;
        if (cp < 0x10000) {
            appendUnitEscape(text_, cp);
        } else {
            appendUnitEscape(text_, 0xD800 + ((cp - 0x10000) >> 10));
            appendUnitEscape(text_, 0xDC00 | (cp & 0x3FF));
        }
    }
}

std::string JSON::toString(bool pretty) const {
    JSONWriter writer(pretty);
    accept(writer);
    return writer.takeString();
}

}  // namespace util
