/*
 * Keeps consent documents and an erasure record for each application id in memory, and serves them
 * over four routes. Tests prepare a player through the public setters, and the request handlers
 * then read or change the same map entry under one lock. Each handler checks the authorisation
 * first, takes the application id from the path and only then touches the player. Answering a
 * consent edits the stored document in place, while a successful cancel clears the erasure and
 * raises a counter the tests can read.
 */
#include <cloudsim/PrivacyService.h>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <cloudsim/SessionServices.h>
#include <cloudsim/SessionRefreshService.h>
#include <lang/Strings.h>

#include <chrono>
#include <exception>

namespace cloudsim {

namespace {

int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The url member is left out entirely when no url is given, so only sections that link somewhere
// carry one.
util::JSON section(const std::string& id, const std::string& text, const std::string& url = "") {
    util::JSON s;
    s["id"] = id;
    s["text"] = text;
    s["locale"] = std::string("en-US");
    if (!url.empty()) s["url"] = url;
    return s;
}

}  // namespace

PrivacyService::PrivacyService(Server& server) : server_(server) {
    // "{app}" is matched literally: the server puts it in place of the id in the request's path
    // before looking up the route. x.path itself keeps the real id, which appOf reads later.
    server.route("GET", "/consent/1/apps/{app}/player/consents", [this](Exchange& x) { getConsents(x); });
    server.route("POST", "/consent/1/apps/{app}/player/consents", [this](Exchange& x) { postAnswer(x); });
    server.route("GET", "/erasure/1/apps/{app}/player", [this](Exchange& x) { getErasure(x); });
    server.route("PUT", "/erasure/1/apps/{app}/player/cancel", [this](Exchange& x) { cancelErasure(x); });
}

util::JSON PrivacyService::tosConsent(const std::string& answer, const std::string& termsUrl) {
    util::JSON c;
    c["consentId"] = std::string("tos");
    c["version"] = std::string("1");
    c["answer"] = answer;
    // Stays 0 until postAnswer stamps the document with the current time.
    c["modified"] = util::JSON(static_cast<int64_t>(0));
    util::JSON sections(util::JSON::Type::Array);
    sections.asArray().push_back(section("title", "Terms of Service"));
    sections.asArray().push_back(section("body", "Please accept our terms to go on playing."));
    sections.asArray().push_back(section("button-accept", "Accept"));
    sections.asArray().push_back(section("button-tos", "Read the terms", termsUrl));
    c["consent"]["sections"] = sections;
    return c;
}

void PrivacyService::setConsents(const std::string& appId, const util::JSON& consents) {
    // Checked before anything is stored, because postAnswer later walks the stored value as an
    // array.
    consents.checkType(util::JSON::Type::Array);
    std::lock_guard<std::mutex> g(lock_);
    players_[appId].consents = consents;
}

util::JSON PrivacyService::consents(const std::string& appId) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = players_.find(appId);
    return it == players_.end() ? util::JSON(util::JSON::Type::Array) : it->second.consents;
}

void PrivacyService::scheduleErasure(const std::string& appId, int64_t scheduledMs, bool cancellable) {
    util::JSON e;
    e["state"] = std::string("SCHEDULED");
    e["created"] = util::JSON(nowMillis());
    e["lastModified"] = util::JSON(nowMillis());
    e["scheduledErasure"] = util::JSON(scheduledMs);
    std::lock_guard<std::mutex> g(lock_);
    // Only the record and its flag are replaced. The count of cancels runs on, so scheduling again
    // after a cancel does not reset cancelCount.
    players_[appId].erasure = e;
    players_[appId].cancellable = cancellable;
}

void PrivacyService::setErasure(const std::string& appId, const util::JSON& erasure) {
    std::lock_guard<std::mutex> g(lock_);
    players_[appId].erasure = erasure;
    // Resets the flag so that an earlier non-cancellable schedule does not carry over. The
    // record's own state still decides: anything but "SCHEDULED" is refused by cancelErasure.
    players_[appId].cancellable = true;
}

util::JSON PrivacyService::erasure(const std::string& appId) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = players_.find(appId);
    return it == players_.end() ? util::JSON() : it->second.erasure;
}

int PrivacyService::cancelCount(const std::string& appId) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = players_.find(appId);
    return it == players_.end() ? 0 : it->second.cancels;
}

// Each handler calls this first and returns at once on false, leaving the exchange as the check
// left it.
bool PrivacyService::authorised(Exchange& x) const { return server_.sessions().authorised(x); }

// "/<service>/1/apps/<id>/..."
std::string PrivacyService::appOf(const std::string& path) {
    // "/apps/" is 6 characters long: in "/consent/1/apps/77/player/consents" it is found at 10,
    // the id starts at 16 and the next slash is at 18, giving "77". There is no check for a
    // missing part because the four routes only match paths that have both.
    const size_t at = path.find("/apps/");
    const size_t start = at + 6, end = path.find('/', start);
    return path.substr(start, end - start);
}

void PrivacyService::getConsents(Exchange& x) {
    if (!authorised(x)) return;
    util::JSON answer;
    // consents() takes lock_ itself, so this handler must not hold it: the mutex is not recursive.
    answer["consents"] = consents(appOf(x.path));
    x.responseBody = answer.toString();
}

void PrivacyService::postAnswer(Exchange& x) {
    if (!authorised(x)) return;
    std::string id, version, answer;
    // The body is read completely before the lock and the map are touched, so a malformed answer
    // gets 400 and leaves the player unchanged.
    try {
        const util::JSON body = util::JSON::parse(x.body);
        id = body.getString("id");
        version = body.getString("version");
        answer = body.getString("answer");
    } catch (const std::exception& e) {
        x.status = 400;
        x.responseBody = util::JSON(lang::replaceInvalidUTF8(e.what())).toString();
        return;
    }
    std::lock_guard<std::mutex> g(lock_);
    // An unknown application gets a fresh player with an empty list here, so the loop finds
    // nothing and the answer is 404.
    Player& p = players_[appOf(x.path)];
    // Iterates by reference so the stored document itself changes. The first document with the id
    // is updated and ends the search; those without a consentId are passed over.
    for (util::JSON& c : p.consents.asArray()) {
        const std::string* cid = c.tryGetString("consentId");
        if (!cid || *cid != id) continue;
        c["answer"] = answer;
        c["version"] = version;
        c["modified"] = util::JSON(nowMillis());
        x.status = 204;
        return;
    }
    x.status = 404;
    x.responseBody = "{\"error\":\"no such consent\"}";
}

void PrivacyService::getErasure(Exchange& x) {
    if (!authorised(x)) return;
    const util::JSON e = erasure(appOf(x.path));
    if (e.isNull()) {
        x.status = 404;
        x.responseBody = "{\"error\":\"no erasure\"}";
        return;
    }
    x.responseBody = e.toString();
}

void PrivacyService::cancelErasure(Exchange& x) {
    if (!authorised(x)) return;
    std::lock_guard<std::mutex> g(lock_);
    Player& p = players_[appOf(x.path)];
    if (p.erasure.isNull()) {
        x.status = 404;
        x.responseBody = "{\"error\":\"no erasure\"}";
        return;
    }
    const std::string* state = p.erasure.tryGetString("state");
    // A record without a text "state" counts as not cancellable, the same as one in another state.
    if (!p.cancellable || !state || *state != "SCHEDULED") {
        x.status = 409;
        x.responseBody = "{\"error\":\"Erasure can not be cancelled\"}";
        return;
    }
    // Null means no erasure, so a following GET or a second cancel is answered with 404.
    p.erasure = util::JSON();
    ++p.cancels;
    x.status = 204;
}

}  // namespace cloudsim
