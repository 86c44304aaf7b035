// Where the cloud log hands its records while server logging is on. Until the
// server log uploader exists, no sink is installed and records are dropped before
// they are formatted; tests install their own. The sink is called on the logging
// thread, possibly from several threads at once.
#pragma once

#include <lang/Log.h>

namespace qvs {

using CloudLogSink = void (*)(const lang::log::Record& record);

// Installs sink (null: drop records) and returns the previous one. Any thread.
CloudLogSink setCloudLogSink(CloudLogSink sink);
CloudLogSink cloudLogSink();

}  // namespace qvs
