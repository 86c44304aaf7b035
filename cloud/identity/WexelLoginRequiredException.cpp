/*
 * Gives the exception its fixed message and code -1, so throwing code passes neither.
 */
#include <identity/WexelLoginRequiredException.h>

namespace qvs {

WexelLoginRequiredException::WexelLoginRequiredException()
    : Exception("Missing or invalid refresh token, automatic login not available", -1) {}

WexelLoginRequiredException::~WexelLoginRequiredException() = default;

}  // namespace qvs
