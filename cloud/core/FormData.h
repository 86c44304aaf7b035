// An ordered list of string pairs (a key may repeat): a URL query, a form body,
// login parameters.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <util/JSON.h>

namespace qvs {

class FormData {
public:
    using Pair = std::pair<std::string, std::string>;

    void add(const std::string& key, const std::string& value);
    // Assigns value to every pair of that key; appends one pair when none has it.
    void set(const std::string& key, const std::string& value);
    // "k=v&k2=v2", each side URL-encoded; "" for no pairs.
    std::string toString() const;
    // One string member per pair; of a repeated key the later value remains.
    util::JSON toJSON() const;

    const std::vector<Pair>& pairs() const { return pairs_; }
    bool empty() const { return pairs_.empty(); }

private:
    std::vector<Pair> pairs_;
};

}  // namespace qvs
