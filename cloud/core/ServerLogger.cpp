/*
 * Collects log records as JSON entries and posts them to the cloud in batches. Records come in
 * through logRecord, the cloud log's sink, or through onLog as a log listener; a batch leaves when
 * BATCH_SIZE entries wait or when the periodic flush runs. setIdentity switches the uploader on
 * and starts the cycle; clearIdentity, also called when the server refuses a batch, switches it
 * off. entriesMutex_ guards the waiting entries, identityMutex_ the identity and its endpoint.
 */
#include <core/ServerLogger.h>

#include <core/CloudLogSink.h>
#include <core/Exception.h>
#include <core/JsonBody.h>
#include <core/Log.h>
#include <core/LogMask.h>
#include <core/ServiceRequest.h>
#include <lang/EventProcessor.h>
#include <lang/Strings.h>

namespace qvs {

namespace {

const char* const kTag = "Core/ServerLogger";
const char* const kFile = "core/ServerLogger";

const char* levelName(int level) {
    switch (level) {
        case lang::log::ERROR: return "ERROR";
        case lang::log::WARNING: return "WARN";
        case lang::log::INFO: return "INFO";
        case lang::log::DEBUG: return "DEBUG";
        default: return "OFF";
    }
}

// The cloud log hands its records to the uploader from start-up on.
const bool kSinkInstalled = (setCloudLogSink(&ServerLogger::logRecord),
                             setCloudLogFilter(&ServerLogger::logRecord, &ServerLogger::isEnabled), true);

}  // namespace

// Static, so logRecord can test it before getInstance builds the logger: a record logged while the
// uploader is off never creates it.
std::atomic<bool> ServerLogger::enabled_{false};

ServerLogger::ServerLogger() : AsyncServiceBase("ServerLogger") {
    (void)kSinkInstalled;
    lang::log::addLogListener(this);
}

ServerLogger::~ServerLogger() {
    // Goes first, so that onLog drops further records and flush plans no further run while the
    // rest is taken down.
    enabled_ = false;
    lang::log::removeLogListener(this);
    unlinkRun();
    stopThread();
}

ServerLogger& ServerLogger::getInstance() {
    static ServerLogger logger;
    return logger;
}

void ServerLogger::logRecord(const lang::log::Record& record) {
    if (enabled_) getInstance().onLog(record);
}

void ServerLogger::setIdentity(const std::weak_ptr<IdentitySessionBase>& identity) {
    std::lock_guard<std::recursive_mutex> g(identityMutex_);
    identity_ = identity;
    // An identity that is already gone leaves the endpoint as it was; while that is still empty,
    // the uploader stays off.
    if (identity.lock()) endpoint_ = "logs/sdk";
    // When the uploader is already on, only the identity changes and the running cycle goes on, so
    // no second one starts.
    if (!enabled_ && !endpoint_.empty()) {
        enabled_ = true;
        schedule();
    }
}

void ServerLogger::clearIdentity(const IdentitySessionBase* identity) {
    std::lock_guard<std::recursive_mutex> g(identityMutex_);
    std::shared_ptr<IdentitySessionBase> stored = identity_.lock();
    // A late call for an earlier session must not stop the logging of the current one. Null clears
    // whatever is stored.
    if (identity && stored && stored.get() != identity) return;
    enabled_ = false;
    identity_.reset();
}

void ServerLogger::onLog(const lang::log::Record& record) {
    if (!enabled_) return;
    util::JSON entry(util::JSON::Type::Object);
    entry["level"] = util::JSON(levelName(record.level));
    // Engine records are not masked by their writers, and log text may hold any
    // bytes: the upload shows no secret and is JSON, which holds only UTF-8.
    entry["message"] = util::JSON(maskSecrets(lang::replaceInvalidUTF8(record.message)));
    entry["tag"] = util::JSON(lang::replaceInvalidUTF8(record.tag));
    entry["time"] = util::JSON(static_cast<int64_t>(record.timestamp));
    bool full;
    {
        std::lock_guard<std::recursive_mutex> g(entriesMutex_);
        entries_.push_back(std::move(entry));
        full = entries_.size() >= BATCH_SIZE;
    }
    // Sent after the lock is released, so other logging threads need not wait while the request is
    // built. False leaves the periodic cycle alone.
    if (full) flush(false);
}

void ServerLogger::schedule() {
    // Plans a run whose flush(true) plans the next, so the cycle ends once enabled_ is false.
    lang::event::EventProcessor::getDefault().enqueue(0, CYCLE_SECONDS, lang::event::RUN,
                                                      std::function<void()>([this] { flush(true); }));
}

size_t ServerLogger::pendingEntries() {
    std::lock_guard<std::recursive_mutex> g(entriesMutex_);
    return entries_.size();
}

void ServerLogger::flush(bool reschedule) {
    std::vector<util::JSON> taken;
    {
        std::lock_guard<std::recursive_mutex> g(entriesMutex_);
        // The swap empties the shared list in one short step; of two threads that both saw a full
        // batch, the later may find nothing to send.
        taken.swap(entries_);
    }
    if (!taken.empty()) doFlush(std::move(taken));
    if (reschedule && enabled_) schedule();
}

void ServerLogger::doFlush(std::vector<util::JSON>&& entries) {
    std::shared_ptr<IdentitySessionBase> identity;
    std::string endpoint;
    {
        std::lock_guard<std::recursive_mutex> g(identityMutex_);
        identity = identity_.lock();
        endpoint = endpoint_;
    }
    if (!identity) return;  // the batch is dropped
    // Counted before the move empties entries; both callbacks report this number.
    const int count = static_cast<int>(entries.size());
    util::JSON body(util::JSON::Type::Object);
    body["logs"] = util::JSON(util::JSON::Type::Array);
    body["logs"].asArray() = std::move(entries);
    ServiceRequest request("tracer", "1", endpoint, true);
    request.setTimeout(20000);
    request.setBody(JsonBody(body));
    // The callbacks hold the identity weakly, so a pending upload does not keep a finished session
    // alive.
    std::weak_ptr<IdentitySessionBase> sentFor = identity;
    httpPost(
        sentFor, request,
        [this, sentFor, count](const net::HttpResponse&& response) {
            // A refusal such as 401 turns the uploader off until setIdentity is called again, but
            // only if the refused identity is still the stored one. The batch is not put back.
            if (response.statusCode >= 400) {
                if (std::shared_ptr<IdentitySessionBase> held = sentFor.lock()) clearIdentity(held.get());
            } else if (response.statusCode == 0) {
                qvs::log(kTag, kFile, "doFlush", __LINE__, "Failed to send %d log entries", count);
            }
        },
        [count](const net::HttpError&&) {
            qvs::log(kTag, kFile, "doFlush", __LINE__, "Failed to send %d log entries", count);
        },
        true);
}

}  // namespace qvs
