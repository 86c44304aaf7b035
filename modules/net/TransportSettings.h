// Process-wide settings of the HTTP transport, read when a transfer starts.
#pragma once

#include <string>

namespace net {

// The idle limit of tasks whose timeout is 0 or less: no byte moved for this long
// ends the transfer with -1001. 60000 ms unless changed.
long long defaultIdleTimeoutMillis();
void setDefaultIdleTimeoutMillis(long long millis);

// The file of trusted certificate authorities for HTTPS (PEM); empty means the
// system's bundle. Peer and host verification are always on.
std::string caBundle();
void setCaBundle(const std::string& path);

}  // namespace net
