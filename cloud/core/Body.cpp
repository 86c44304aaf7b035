// The two request bodies.
#include <core/Body.h>
#include <core/FormDataBody.h>
#include <core/JsonBody.h>

namespace qvs {

Body::~Body() = default;

// Name and value form one complete line, since the transports add each line whole.
std::set<std::string> JsonBody::getHeaders() const { return {"Content-type: application/json"}; }
std::string JsonBody::getText() const { return value_.toString(false); }

// This type announces key=value pairs joined by ampersands.
std::set<std::string> FormDataBody::getHeaders() const { return {"Content-type: application/x-www-form-urlencoded"}; }
std::string FormDataBody::getText() const { return form_.toString(); }

}  // namespace qvs
