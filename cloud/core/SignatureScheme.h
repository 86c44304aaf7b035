// Constants of the signature schemes that the client and the local cloud
// (tools/cloudsim) share: the key-stretching iteration count of the client
// signature and the filler that pads a signing key to 32 characters.
#pragma once

namespace qvs {
namespace signature {

constexpr int ITERATIONS = 1000;
constexpr char KEY_FILLER = '#';
constexpr unsigned SIGNING_KEY_LENGTH = 32;

}  // namespace signature
}  // namespace qvs
