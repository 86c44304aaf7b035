// A JSON request body, written compact; "Content-type: application/json".
#pragma once

#include <core/Body.h>
#include <util/JSON.h>

namespace qvs {

class JsonBody : public Body {
public:
    JsonBody() = default;
    explicit JsonBody(const util::JSON& value) : value_(value) {}
    std::set<std::string> getHeaders() const override;
    std::string getText() const override;

private:
    util::JSON value_;
};

}  // namespace qvs
