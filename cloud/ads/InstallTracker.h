// Which of the maker's other games are installed: the ad server's game list
// ("gameList"), kept in the registry under "ads" > "installTracker", each game's
// "<scheme>://open" tested with the launcher; the openable ones' names, joined
// with ",", go out with every ad request. Owned by the ads configuration.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <util/JSON.h>

namespace qvs {

class IdentitySessionBase;

namespace core {
class AsyncServiceBase;
}

namespace ads {

class InstallTracker {
public:
    // Loads the stored list at once. service outlives the tracker (its worker
    // thread runs the answer handlers, which touch this object).
    InstallTracker(std::shared_ptr<IdentitySessionBase> identity, core::AsyncServiceBase& service);

    std::string getInstalledApps() const;
    // Main thread. Waits for the session login (1, 2, 4, ... s), then fetches the
    // list once; onDone runs on the main thread with the text, after a success
    // and after a failure alike.
    void refreshInstalledAppsList(const std::function<void(const std::string&)>& onDone);
    // Rebuilds the text from a game list; a missing or mistyped member throws the
    // JSON exception and leaves the text as it was. Any thread.
    void updateAppsList(const util::JSON& list);

private:
    void onAnswer(int status, const std::string& body, const std::function<void(const std::string&)>& onDone);
    void finish(const std::function<void(const std::string&)>& onDone);

    std::shared_ptr<IdentitySessionBase> identity_;
    std::string installedApps_;
    mutable std::recursive_mutex lock_;  // guards installedApps_
    core::AsyncServiceBase& service_;
    int retryCount_ = 0;  // main thread only
};

}  // namespace ads
}  // namespace qvs
