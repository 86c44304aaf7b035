// A form-encoded request body; "Content-type: application/x-www-form-urlencoded".
#pragma once

#include <core/Body.h>
#include <core/FormData.h>

namespace qvs {

class FormDataBody : public Body {
public:
    explicit FormDataBody(const FormData& form) : form_(form) {}
    std::set<std::string> getHeaders() const override;
    std::string getText() const override;

private:
    FormData form_;
};

}  // namespace qvs
