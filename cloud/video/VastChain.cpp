// Wrapper-chain resolution: first parse on the main thread, every further fetch,
// parse and the completion on the service's worker.
#include <video/VastChain.h>

#include <ads/AdText.h>
#include <core/AsyncServiceBase.h>
#include <core/Log.h>
#include <core/Request.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <video/ZVTVastParser.h>

#include <utility>

namespace qvs {
namespace ads {
namespace {

// Follows a chain of VAST wrappers one request at a time until a description without a
// VASTAdTagURI arrives. processVast parses the first text, then loadNextVast and onAnswer take
// turns, with the Step carried along in the request handlers. Each path that still finds the chain
// alive ends in completeVastParsing or fail, and both queue the result event. The handlers hold
// Shared weakly, so answers that arrive after the chain is destroyed are dropped.
const char* TAG = "Ads/VideoView";

VastValues parseVast(const std::string& text) { return ZVTVastParser(text).parse(); }

}  // namespace

// Fixed after construction; read by the worker's handlers.
struct VastChain::Shared {
    core::AsyncServiceBase& service;
    std::string userAgentLine;
    ResultEvent event;
};

// One resolution's state, handed forward from request to request: only the
// handler of the latest request touches it, so it is never shared between threads
// while it changes.
struct VastChain::Step {
    AdMap ad;
    VastValues gathered;
    std::vector<std::string> requested;  // as sent, the first included
};

// event_ is declared before shared_, so it is already built when it is copied into Shared here.
VastChain::VastChain(core::AsyncServiceBase& service, const std::string& userAgentLine)
    : shared_(new Shared{service, userAgentLine, event_}) {}

VastChain::~VastChain() = default;

void VastChain::processVast(const AdMap& ad, const std::string& text) {
    auto step = std::make_shared<Step>();
    step->ad = ad;
    try {
        step->gathered = parseVast(text);
        auto uri = step->gathered.find("VASTAdTagURI");
        if (uri == step->gathered.end()) {
            completeVastParsing(*shared_, *step);
            return;
        }
        loadNextVast(shared_, step, uri->second);
    } catch (const std::exception& e) {
        // An exception from the parser or from starting the request is turned into a failed
        // result, so the caller learns of it through the event.
        fail(*shared_, *step, e.what());
    }
}

void VastChain::loadNextVast(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Step>& step,
                             const std::string& uri) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "redirecting to %s", uri.c_str());
    // Recorded before the fetch, so that the answer's loop check covers this URI and the size of
    // the list equals the number of wrappers followed.
    step->requested.push_back(uri);
    Request request(uri);
    if (!shared->userAgentLine.empty()) request.addHeader(shared->userAgentLine);
    // A strong pointer here would let a pending request keep Shared alive after the chain is gone.
    // The step is captured strongly because the handlers are its only owners while the request
    // runs.
    std::weak_ptr<Shared> weak = shared;
    shared->service.httpGet(
        request, [weak, step](const net::HttpResponse& r) { onAnswer(weak, step, r.body); },
        [weak, step](const net::HttpError& e) {
            if (std::shared_ptr<Shared> s = weak.lock()) fail(*s, *step, e.message);
        },
        true);
}

void VastChain::onAnswer(const std::weak_ptr<Shared>& weak, const std::shared_ptr<Step>& step,
                         const std::string& body) {
    // The lock keeps Shared alive until this handler returns, even if the chain is destroyed
    // meanwhile on another thread.
    std::shared_ptr<Shared> shared = weak.lock();
    if (!shared) return;
    try {
        VastValues fresh = parseVast(body);
        auto tag = fresh.find("VASTAdTagURI");
        std::string uri;
        if (tag != fresh.end()) {
            // Macros go first, so the comparison below uses the same text that would be sent.
            uri = removeUnfilledMacros(tag->second);
            for (const std::string& sent : step->requested)
                if (sent == uri) {
                    fail(*shared, *step, "Duplicate URIs found - possible loop detected");
                    return;
                }
            // When the fifth wrapper's answer names yet another tag, the list already holds 5
            // entries and the resolution fails; at most five fetches are made.
            if (static_cast<int>(step->requested.size()) >= MAX_WRAPPERS) {
                fail(*shared, *step, "More than 5 wrappers");
                return;
            }
        }
        // The new values go after the gathered ones (each at the end of its key's
        // run), moved over node by node.
        const bool last = tag == fresh.end();
        while (!fresh.empty()) step->gathered.insert(fresh.extract(fresh.begin()));
        // The flag was taken before the loop because the loop empties fresh.
        if (last) {
            completeVastParsing(*shared, *step);
            return;
        }
        loadNextVast(shared, step, uri);
    } catch (const std::exception& e) {
        fail(*shared, *step, e.what());
    }
}

void VastChain::completeVastParsing(Shared& shared, Step& step) {
    auto media = step.gathered.find("MediaFile");
    if (media == step.gathered.end()) {
        fail(shared, step, "No MediaFile provided");
        return;
    }
    // A copy, since gathered itself is moved into the result below.
    std::string video = media->second;
    if (!isWebUrl(video)) {
        fail(shared, step, "MediaFile is not an http(s) URL");
        return;
    }
    qvs::log(TAG, __FILE__, __func__, __LINE__, "final video: %s", video.c_str());
    std::string clickThrough = firstVastValue(step.gathered, "ClickThrough");
    int delivery = DELIVERY_NONE;
    auto d = step.gathered.find("delivery");
    // The match is exact: "progressive" gives DELIVERY_PROGRESSIVE and any other text
    // DELIVERY_STREAMING. With no delivery value at all DELIVERY_NONE stays.
    if (d != step.gathered.end()) delivery = d->second == "progressive" ? DELIVERY_PROGRESSIVE : DELIVERY_STREAMING;
    // The resolution ends here: its values go with the result.
    lang::event::EventProcessor::getDefault().enqueue(0, 0, shared.event, step.ad, std::move(step.gathered),
                                                      std::move(video), std::move(clickThrough), delivery);
}

void VastChain::fail(Shared& shared, const Step& step, const std::string& reason) {
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Failed to get video URI: %s",
                   reason.c_str());
    // The ad goes along with the empty values, so the receiver can tell which resolution failed.
    lang::event::EventProcessor::getDefault().enqueue(0, 0, shared.event, step.ad, VastValues(), std::string(),
                                                      std::string(), static_cast<int>(DELIVERY_NONE));
}

std::string VastChain::removeUnfilledMacros(const std::string& uri) {
    std::string s = uri;
    size_t pos = 0;
    for (;;) {
        const size_t open = s.find("${", pos);
        if (open == std::string::npos) break;
        // The search for the brace starts after the "${". In "a?x=${ID}&y=1" open is 4 and close
        // is 8, so five characters go and "a?x=&y=1" is left.
        const size_t close = s.find('}', open + 2);
        if (close == std::string::npos) break;
        const std::string macro = s.substr(open, close - open + 1);
        qvs::log(TAG, __FILE__, __func__, __LINE__, "removing unfilled macro from VAST URL: %s", macro.c_str());
        s.erase(open, close - open + 1);
        // The text after the erased run has moved to open, so scanning on from there finds
        // adjoining macros too: "${A}${B}" leaves nothing.
        pos = open;
    }
    return s;
}

}  // namespace ads
}  // namespace qvs
