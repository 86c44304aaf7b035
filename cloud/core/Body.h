// A request body: the header lines it needs and its text.
#pragma once

#include <set>
#include <string>

namespace qvs {

class Body {
public:
    virtual ~Body();
    virtual std::set<std::string> getHeaders() const = 0;
    virtual std::string getText() const = 0;
};

}  // namespace qvs
