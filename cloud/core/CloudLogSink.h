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

// A sink that takes records only some of the time (the server log uploader, while
// logging is on) names a test of that; while it is the installed sink and the
// test says no, records are dropped before they are formatted. One such pair.
using CloudLogWanted = bool (*)();
void setCloudLogFilter(CloudLogSink sink, CloudLogWanted wanted);

// True when a cloud log line would be kept now: callers check it before they
// build costly arguments (masked bodies and headers). Any thread.
bool isCloudLogWanted();

}  // namespace qvs
