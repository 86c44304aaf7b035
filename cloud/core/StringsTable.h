// A table of localised texts read from the ".strings" text format:
//   /* comment */  "key" = "value";   // comment
// UTF-8 (optionally with BOM) or UTF-16 with a BOM; escapes \" \\ \n \r \t \0 and
// \Uxxxx; an unquoted key or value of letters, digits and "_$.:/-" is allowed,
// and "key"; alone maps the key to itself.
#pragma once

#include <map>
#include <string>

namespace qvs {

class StringsTable {
public:
    // Throws qvs::Exception "Malformed strings file at line {0}: {1}" for bad input.
    static StringsTable parse(const std::string& bytes);

    // The text of key; fallback when the table has none.
    std::string get(const std::string& key, const std::string& fallback) const;
    size_t size() const { return entries_.size(); }

private:
    std::map<std::string, std::string> entries_;
};

}  // namespace qvs
