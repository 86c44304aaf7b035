/*
 * Hands the message to lang::Exception and keeps the integer code beside it.
 */
#include <core/Exception.h>

namespace qvs {

// Going through c_str() ends the message at its first null character.
Exception::Exception(const std::string& message, int code) : lang::Exception(message.c_str()), code_(code) {}
Exception::Exception(const lang::Format& message, int code) : lang::Exception(message), code_(code) {}
Exception::~Exception() = default;

}  // namespace qvs
