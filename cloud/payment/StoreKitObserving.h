// Starts the process-wide purchase-transaction queue and its store observer, so
// that what the store reports before any payment service exists is kept.
#pragma once

#include <string>

namespace qvs {
namespace payment {

// Main thread. Neither string is read. The first call starts the queue over the
// app-data folder; later calls do nothing.
void startStoreKitObserving(const std::string& unused1, const std::string& unused2);

}  // namespace payment
}  // namespace qvs
