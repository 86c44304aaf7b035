// The resolution of a VAST description to the inline ad at the end of its chain
// of wrappers: each wrapper's tag URI is fetched on the owning service's worker,
// the values of every description are gathered (the wrappers' first), and the
// outcome is raised once per resolution through resultEvent on the main thread.
// A chain that repeats a requested URI or passes MAX_WRAPPERS wrappers fails.
// Start on the main thread; the service must outlive the chain. A destroyed chain
// raises nothing more.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lang/Event.h>
#include <video/VastValues.h>

namespace qvs {
namespace core {
class AsyncServiceBase;
}

namespace ads {

class VastChain {
public:
    using AdMap = std::map<std::string, std::string>;
    // Delivery of the chosen file, carried with the result so that the receiver
    // sets its cacheable flag on its own thread.
    enum Delivery { DELIVERY_NONE = -1, DELIVERY_STREAMING = 0, DELIVERY_PROGRESSIVE = 1 };
    // (ad, values, video URL, click-through URL, delivery); a failure carries no
    // values, two empty strings and DELIVERY_NONE.
    using ResultEvent = lang::event::Event<void(const AdMap&, const VastValues&, const std::string&,
                                                const std::string&, int)>;

    static constexpr int MAX_WRAPPERS = 5;

    // userAgentLine: the whole "User-Agent: ..." header line sent with every fetch.
    VastChain(core::AsyncServiceBase& service, const std::string& userAgentLine);
    ~VastChain();
    VastChain(const VastChain&) = delete;
    VastChain& operator=(const VastChain&) = delete;

    const ResultEvent& resultEvent() const { return event_; }

    // Starts a resolution of the ad's description text.
    void processVast(const AdMap& ad, const std::string& text);

    // uri with every "${...}" run erased; a "${" with no "}" after it stays and
    // ends the scan.
    static std::string removeUnfilledMacros(const std::string& uri);

private:
    struct Shared;
    struct Step;
    static void loadNextVast(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Step>& step,
                             const std::string& uri);
    static void onAnswer(const std::weak_ptr<Shared>& weak, const std::shared_ptr<Step>& step,
                         const std::string& body);
    static void completeVastParsing(Shared& shared, Step& step);
    static void fail(Shared& shared, const Step& step, const std::string& reason);

    ResultEvent event_;
    std::shared_ptr<Shared> shared_;  // the handlers hold it weakly
};

}  // namespace ads
}  // namespace qvs
