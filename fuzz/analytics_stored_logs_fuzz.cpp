// Fuzz target for the analytics message schema: stored logs parsed from any
// bytes. An accepted message is complete and writes back bytes that parse to the
// same message; a refused one leaves no crash or leak behind.
#include <analytics/analyticsevents.pb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <google/protobuf/stubs/logging.h>

namespace {
// Refused inputs are the normal case here: the runtime's log line for each is noise.
const bool g_quiet = [] {
    google::protobuf::SetLogHandler(nullptr);
    return true;
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)g_quiet;
    qvs::analytics::StoredLogs logs;
    if (!logs.ParseFromArray(data, static_cast<int>(size))) return 0;
    if (!logs.IsInitialized()) std::abort();
    const std::string written = logs.SerializeAsString();
    qvs::analytics::StoredLogs again;
    if (!again.ParseFromString(written) || again.SerializeAsString() != written) std::abort();
    return 0;
}
