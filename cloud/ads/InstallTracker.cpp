/*
 * Keeps a comma-joined text of the listed games that the launcher can open. The constructor fills
 * it from the stored list, and refreshInstalledAppsList fetches a newer list once the session has
 * an account id. Both paths end in updateAppsList, which replaces the text under the lock, so
 * readers on other threads see the old text or the new one. However the fetch ends, finish hands
 * over the current text.
 */
#include <ads/InstallTracker.h>

#include <cmath>
#include <exception>

#include <ads/AdsRequest.h>
#include <core/AsyncServiceBase.h>
#include <core/Exception.h>
#include <core/FormDataBody.h>
#include <core/IdentitySessionBase.h>
#include <core/Log.h>
#include <core/Utils.h>
#include <lang/Clock.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <pf/Launcher.h>
#include <util/RegistryAccessor.h>

namespace qvs {
namespace ads {

namespace {
const char* TAG = "Ads/InstallTracker";
}

InstallTracker::InstallTracker(std::shared_ptr<IdentitySessionBase> identity, core::AsyncServiceBase& service)
    : identity_(std::move(identity)), service_(service) {
    try {
        util::RegistryAccessor accessor;
        util::JSON& entry = accessor.getRegistry()["ads"]["installTracker"];
        // onAnswer adds "ts" to each list it stores, so an entry without it is not a fetched list
        // and is skipped.
        if (entry.type() == util::JSON::Type::Object && entry.has("ts")) {
            // Applied whatever its age, so that a text can exist before the first fetch is
            // answered.
            updateAppsList(entry);
            const util::JSON& stored = entry;
            const double ts = stored.get("ts").asNumber().doubleValue;
            const double ttl = stored.get("ttl").asNumber().doubleValue;
            // ts is in seconds and ttl in hours: with ts 1000 and ttl 2 the limit is 8200.
            if (lang::clock::wallSeconds() < ts + ttl * 3600.0)
                qvs::log(TAG, __FILE__, __func__, __LINE__, "Cache is up-to-date");
        }
    } catch (const std::exception& e) {
        // A damaged entry does not stop construction; the text stays empty until a fetch fills it.
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed to read tracked apps: %s",
                       e.what());
    }
}

// Returns a copy made under the lock, since an answer on the worker thread may replace the text
// meanwhile.
std::string InstallTracker::getInstalledApps() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return installedApps_;
}

// Reads "gameCount" and then "game_0", "game_1" and so on. If the first and third of three games
// A, B and C can be opened, the text is "A,C"; a count of 0 gives an empty text.
void InstallTracker::updateAppsList(const util::JSON& list) {
    const int count = list.getInt("gameCount");
    std::string text;
    pf::Launcher launcher;
    for (int i = 0; i < count; ++i) {
        const util::JSON& game = list.get(lang::Format("game_{0}", i).toString());
        const std::string& name = game.getString("name");
        const std::string& scheme = game.getString("scheme");
        if (!launcher.canOpenApplication(scheme, "")) continue;
        if (!text.empty()) text += ",";
        text += name;
    }
    // Taken only now, so readers never wait for the launcher's checks.
    std::lock_guard<std::recursive_mutex> g(lock_);
    installedApps_ = text;
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Installed apps set to \"%s\"", text.c_str());
}

void InstallTracker::refreshInstalledAppsList(const std::function<void(const std::string&)>& onDone) {
    if (identity_->getAccountId().empty()) {
        qvs::log(TAG, __FILE__, __func__, __LINE__, "Session login not yet done, retrying later.");
        // The exponent grows without bound; the float wait saturates, it does not wrap.
        const float delay = std::ldexp(1.0f, retryCount_ < 120 ? retryCount_ : 120);
        ++retryCount_;
        // The task copies onDone but holds a bare this, so the tracker must still exist when the
        // delay ends.
        service_.postDelayed([this, onDone] { refreshInstalledAppsList(onDone); }, delay);
        return;
    }
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Updating tracked apps list");
    ServiceRequest request = makeServiceRequest("gameList");
    FormData form;
    form.add("did", Utils::getDeviceId());
    request.setBody(FormDataBody(form));
    service_.httpPost(
        identity_, request,
        [this, onDone](const net::HttpResponse&& r) { onAnswer(r.statusCode, r.body, onDone); },
        [this, onDone](const net::HttpError&& e) {
            lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed to fetch tracked apps: %s",
                           e.message.c_str());
            // With no answer the caller still gets the text built from the stored list, or an
            // empty one.
            finish(onDone);
        },
        false);
}

void InstallTracker::onAnswer(int status, const std::string& body,
                              const std::function<void(const std::string&)>& onDone) {
    try {
        // Thrown into the catch below, so a bad status is logged and finished in the same way as a
        // bad body.
        if (status != 200) throw Exception("NOK", status);
        util::JSON list = util::JSON::parse(body);
        // Stored in the registry as it came: an answer the registry file could
        // not hold is refused here (and logged below), never stored.
        list.checkText();
        // Stamped with the local clock, the same one the constructor compares it with.
        list["ts"] = util::JSON(static_cast<int64_t>(lang::clock::wallSeconds()));
        {
            // The inner block ends the accessor before the launcher is queried.
            util::RegistryAccessor accessor;
            accessor.getRegistry()["ads"]["installTracker"] = list;
        }
        updateAppsList(list);
        qvs::log(TAG, __FILE__, __func__, __LINE__, "Tracked apps fetched and stored");
    } catch (const std::exception& e) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed to fetch tracked apps: %s",
                       e.what());
    }
    finish(onDone);
}

// Reads the text on the calling thread and posts a copy of it with onDone, so the callback does
// not depend on later changes. An empty onDone is allowed.
void InstallTracker::finish(const std::function<void(const std::string&)>& onDone) {
    if (!onDone) return;
    const std::string text = getInstalledApps();
    service_.post([onDone, text] { onDone(text); });
}

}  // namespace ads
}  // namespace qvs
