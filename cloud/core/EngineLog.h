// The process-wide switch that sends the cloud client's log lines to the engine's
// log instead of the server log uploader. It starts false; nothing sets it.
#pragma once

namespace qvs {
namespace core {

inline bool isEngineLogEnabled() { return false; }

}  // namespace core
}  // namespace qvs
