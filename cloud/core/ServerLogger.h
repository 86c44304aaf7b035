// The server log uploader: while the server asks for it (switched on for a live
// identity), every engine and cloud log record becomes a JSON entry, uploaded in
// batches to the tracer endpoint every 5.0 s of main-thread pumps and whenever ten
// have gathered. An upload answered with 400 or more switches it off.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <core/AsyncServiceBase.h>
#include <core/IdentitySessionBase.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace qvs {

class ServerLogger : public lang::log::Listener, public core::AsyncServiceBase {
public:
    // Created on first use; listens to the engine log from then on.
    static ServerLogger& getInstance();
    // The cloud log's hand-over: to the instance while logging is on; otherwise
    // dropped without creating it. Any thread.
    static void logRecord(const lang::log::Record& record);
    static bool isEnabled() { return enabled_.load(); }

    // Any thread. A live identity switches logging on and starts the cycle.
    void setIdentity(const std::weak_ptr<IdentitySessionBase>& identity);
    // Switches logging off unless another live identity is the one stored (null: always).
    void clearIdentity(const IdentitySessionBase* identity);

    void onLog(const lang::log::Record& record) override;
    // Sends what is buffered; with reschedule, queues the next step in 5.0 s while on.
    void flush(bool reschedule);
    // Records buffered for the next upload (tests wait on it).
    size_t pendingEntries();

    ~ServerLogger() override;

    static constexpr unsigned BATCH_SIZE = 10;
    static constexpr float CYCLE_SECONDS = 5.0f;

private:
    ServerLogger();
    void doFlush(std::vector<util::JSON>&& entries);
    void schedule();

    std::string endpoint_;  // "" until a live identity was set; under identityMutex_
    std::vector<util::JSON> entries_;
    std::weak_ptr<IdentitySessionBase> identity_;
    std::recursive_mutex entriesMutex_;
    std::recursive_mutex identityMutex_;
    static std::atomic<bool> enabled_;
};

}  // namespace qvs
