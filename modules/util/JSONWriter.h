// Renders a util::JSON value as text while the value walks it: compact (no
// whitespace, for everything stored or sent) or pretty (one member per line, tab
// indentation, for people). Strings are escaped to pure ASCII via UTF-16.
#pragma once

#include <string>
#include <vector>

#include <util/detail/JsonVisitor.h>

namespace util {

class JSONWriter : public detail::JsonVisitor {
public:
    explicit JSONWriter(bool pretty);
    ~JSONWriter() override;

    void visit(const std::string& key) override;
    void visit(const std::string& key, bool value) override;
    void visit(const std::string& key, int64_t intValue, double doubleValue) override;
    void visit(const std::string& key, const std::string& value) override;
    void beginObject(const std::string& key) override;
    void endObject() override;
    void beginArray(const std::string& key) override;
    void endArray() override;

    // A copy of the text built so far.
    std::string toString() const { return text_; }
    // Hands over the text, leaving the writer empty.
    std::string takeString() { return std::move(text_); }

private:
    struct Level {
        int kind;  // 0 top level, 4 inside an array, 5 inside an object (JSON::Type values)
        bool first;
    };

    void prefix(const std::string& key);
    void newLine(size_t depth);
    void begin(int kind, char bracket, const std::string& key);
    void end(char bracket);
    void appendEscaped(const std::string& text);

    std::string text_;
    bool pretty_;
    std::vector<Level> stack_;
};

}  // namespace util
