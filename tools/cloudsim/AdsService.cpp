/*
 * Answers ad requests from the "ads" section of the server's state, so a test inventory can be set
 * in code or come with the state. The constructor registers the routes; the POST handlers check
 * authorisation first, while contents, the pixel and pages are open to plain GETs. An ad request
 * picks the next answer of its placement, using a counter per ctx that lives in memory under
 * lock_, not in the section. The setters rewrite the section, and setAnswers also resets the
 * counter.
 */
#include <cloudsim/AdsService.h>

#include <algorithm>
#include <functional>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <cloudsim/SessionServices.h>
#include <cloudsim/SessionRefreshService.h>

namespace cloudsim {

namespace {
// The last parts of the tracking paths; they share one handler, which records nothing itself.
const char* const TRACKING[] = {"image", "link", "video", "ready", "start", "close", "download"};
}

AdsService::AdsService(Server& server) : server_(server) {
    server.route("POST", "/ads/1.0/ad", [this](Exchange& x) { ad(x); });
    for (const char* path : TRACKING)
        server.route("POST", std::string("/ads/1.0/track/") + path, [this](Exchange& x) {
            // A false result ends the handler with the answer left as authorised made it.
            if (!authorised(x)) return;
            x.responseBody = "OK";
            x.contentType = "text/plain";
        });
    server.route("POST", "/ads/1.0/gameList", [this](Exchange& x) {
        if (!authorised(x)) return;
        const util::JSON section = server_.section("ads");
        const util::JSON* list = section.tryGet("gameList");
        x.responseBody = list ? list->toString() : "{\"gameCount\":0,\"ttl\":24}";
    });
    server.route("GET", "/ads/content", [this](Exchange& x) {
        std::string name;
        // No break, so the last "name" in the query counts; without one the empty name is looked
        // up.
        for (const auto& q : x.query)
            if (q.first == "name") name = q.second;
        const util::JSON section = server_.section("ads");
        const util::JSON* contents = section.tryGet("contents");
        const util::JSON* content = contents ? contents->tryGet(name) : nullptr;
        if (!content) {
            x.status = 404;
            x.responseBody = "{\"error\":\"no such content\"}";
            return;
        }
        // The bytes go straight into the response body; on failure it may hold a decoded
        // beginning, which the error text replaces.
        if (!contentBytes(*content, x.responseBody)) {
            x.status = 500;
            x.responseBody = "{\"error\":\"bad content\"}";
            return;
        }
        x.contentType = "application/octet-stream";
    });
    server.route("GET", "/ads/pixel", [](Exchange& x) { x.contentType = "image/gif"; });
    routePages();
}

bool AdsService::authorised(Exchange& x) const { return server_.sessions().authorised(x); }

bool AdsService::contentBytes(const util::JSON& content, std::string& bytes) {
    if (content.type() == util::JSON::Type::String) {
        bytes = content.asString();
        return true;
    }
    const std::string* hex = content.type() == util::JSON::Type::Object ? content.tryGetString("hex") : nullptr;
    // An odd count can't form whole bytes; this also keeps the i + 1 below within the string.
    if (!hex || hex->size() % 2 != 0) return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bytes.clear();
    bytes.reserve(hex->size() / 2);
    for (size_t i = 0; i < hex->size(); i += 2) {
        const int high = digit((*hex)[i]), low = digit((*hex)[i + 1]);
        if (high < 0 || low < 0) return false;
        // "4f" gives 4 << 4 | 15 = 79, the letter O.
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return true;
}

std::string AdsService::formValue(const Exchange& x, const std::string& key) {
    for (const auto& p : x.form)
        if (p.first == key) return p.second;
    return "";
}

void AdsService::ad(Exchange& x) {
    if (!authorised(x)) return;
    const std::string ctx = formValue(x, "ctx");
    const util::JSON section = server_.section("ads");
    const util::JSON* placements = section.tryGet("placements");
    const util::JSON* list = placements ? placements->tryGet(ctx) : nullptr;
    // Turning away an empty list here also keeps size() - 1 below from wrapping around. No turn is
    // counted for it.
    if (!list || list->type() != util::JSON::Type::Array || list->asArray().empty()) {
        x.responseBody = "{}";
        return;
    }
    size_t turn;
    {
        std::lock_guard<std::mutex> g(lock_);
        turn = turns_[ctx]++;
    }
    const util::JSON::Array& answers = list->asArray();
    // With two answers, turns 0, 1 and 5 pick entries 0, 1 and 1.
    const util::JSON& answer = answers[std::min(turn, answers.size() - 1)];
    // A "$status" answer sends its body unchanged, without the $BASE replacement; a missing
    // "$body" gives an empty one.
    if (answer.type() == util::JSON::Type::Object && answer.has("$status")) {
        x.status = answer.getInt("$status");
        const std::string* body = answer.tryGetString("$body");
        x.responseBody = body ? *body : "";
        return;
    }
    x.responseBody = withBase(answer.toString(), server_.url());
}

// Reads, changes and stores the whole section, so members the change doesn't touch are kept.
void AdsService::updateSection(const std::function<void(util::JSON&)>& change) {
    util::JSON section = server_.section("ads");
    change(section);
    server_.setSection("ads", section);
}

void AdsService::setAnswers(const std::string& ctx, const util::JSON& answers) {
    answers.checkType(util::JSON::Type::Array);
    updateSection([&](util::JSON& s) { s["placements"][ctx] = answers; });
    std::lock_guard<std::mutex> g(lock_);
    // Without a counter entry the next request for ctx starts again at answer 0.
    turns_.erase(ctx);
}

void AdsService::setGameList(const util::JSON& list) {
    updateSection([&](util::JSON& s) { s["gameList"] = list; });
}

void AdsService::setContent(const std::string& name, const std::string& text) {
    updateSection([&](util::JSON& s) { s["contents"][name] = text; });
}

}  // namespace cloudsim
