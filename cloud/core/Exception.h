// The failure of any cloud client operation: a message and an integer code (the
// HTTP status where a status caused it; -1 when the thrower gave none). The
// message is kept as given: braces in it are not placeholders.
#pragma once

#include <string>

#include <lang/Exception.h>

namespace qvs {

class Exception : public lang::Exception {
public:
    explicit Exception(const std::string& message, int code = -1);
    explicit Exception(const lang::Format& message, int code = -1);
    ~Exception() override;

    int getCode() const { return code_; }

private:
    int code_;
};

}  // namespace qvs
