// The cloud client's process-wide default request timeout and the rule that
// picks a request's timeout from it.
#pragma once

namespace qvs {
namespace core {

// Milliseconds; 0, and nothing changes it.
int getDefaultTimeout();

// The request's own timeout when not 0; else the default when at least 1; else 0.
int effectiveTimeout(int requestTimeout);

}  // namespace core
}  // namespace qvs
