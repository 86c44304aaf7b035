/*
 * Renders an exception's message once, at construction, so what() only hands out stored text.
 */
#include <lang/Throwable.h>

namespace lang {

Throwable::Throwable(const Format& format) : format_(format), message_(format.toString()) {}

Throwable::Throwable(const char* text) : format_(std::string(text ? text : "")), message_(text ? text : "") {}

Throwable::~Throwable() = default;

}  // namespace lang
