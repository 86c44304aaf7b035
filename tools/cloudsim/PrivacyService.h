// cloudsim's privacy endpoints, application-scoped and kept for the server's
// life (a client restarted against the same server reads what it recorded):
//   consent 1: GET player/consents ({"consents": [...]}, the "locale" query is
//   recorded) and POST player/consents ({"answer", "id", "version"} sets that
//   document's answer and "modified"; 204);
//   erasure 1: GET player (404 when none) and PUT player/cancel (204 and the
//   erasure is gone; 409 "Erasure can not be cancelled" when it is not SCHEDULED
//   or was marked not cancellable; 404 when none).
// The player is the application id of the path: cloudsim's tokens carry no
// account, so each application id stands for one player. Both want the
// identity's header lines and answer 401 to a token not handed out here.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <util/JSON.h>

namespace cloudsim {

class Server;
struct Exchange;

class PrivacyService {
public:
    explicit PrivacyService(Server& server);

    // The player's documents, each in the answer's form ({"consentId", "version",
    // "answer", "modified", "consent": {"sections", ...}}), replacing any before.
    void setConsents(const std::string& appId, const util::JSON& consents);
    util::JSON consents(const std::string& appId) const;
    // A "tos" document with the given answer and the sections title, body,
    // button-accept and button-tos (url termsUrl), version "1".
    static util::JSON tosConsent(const std::string& answer, const std::string& termsUrl);

    // An erasure scheduled for scheduledMs (milliseconds since 1970).
    void scheduleErasure(const std::string& appId, int64_t scheduledMs, bool cancellable = true);
    // Any erasure record, as the GET answers it; Null removes it.
    void setErasure(const std::string& appId, const util::JSON& erasure);
    // Null when the player has none.
    util::JSON erasure(const std::string& appId) const;
    // Cancels the server took.
    int cancelCount(const std::string& appId) const;

private:
    struct Player {
        util::JSON consents{util::JSON::Type::Array};
        util::JSON erasure;  // Null: none
        bool cancellable = true;
        int cancels = 0;
    };

    bool authorised(Exchange& x) const;
    static std::string appOf(const std::string& path);
    void getConsents(Exchange& x);
    void postAnswer(Exchange& x);
    void getErasure(Exchange& x);
    void cancelErasure(Exchange& x);

    Server& server_;
    mutable std::mutex lock_;  // guards players_
    std::map<std::string, Player> players_;
};

}  // namespace cloudsim
