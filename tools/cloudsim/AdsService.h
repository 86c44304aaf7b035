// cloudsim's ad server, service "ads" version "1.0" (form posts, the identity's
// header lines wanted, 401 for a token not handed out here):
//   "ad": the answers of the inventory, the "ads" section of the state file,
//   {"placements": {"<ctx>": [answer, ...]}}, given in turn per "ctx", the last
//   repeating ({} when the placement has none). An answer is the JSON object
//   sent ("$BASE" in it becomes the server's URL, so a state file written before
//   the port is known can point at this server's contents), or
//   {"$status": N, "$body": "text"} for any other reply;
//   the six "track/..." posts and "track/download": "OK";
//   "gameList": the section's "gameList" object ({"gameCount": 0, "ttl": 24} when none);
//   GET "/ads/content?name=..." answers the section's "contents" entry of that
//   name (404 when none): a text, or {"hex": "89504e47..."} for bytes (500 when
//   the digits are not pairs of hex digits); GET "/ads/pixel" an empty 200, so ad contents and
//   tracking pixels come from the same host;
//   GET "/ads/pages/<name>": the rich-media pages web ads load, "wexel.html" (a
//   page on the "wexel" bindings), "mraid.html" and its expanded second part
//   "mraid-expanded.html", "landing.html" (a link target) and "banner.png" (the
//   image of image ads), plus those set with setPage; "$BASE" in a text page
//   becomes the server's URL. Faults apply by each page's path.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <util/JSON.h>

namespace cloudsim {

class Server;
struct Exchange;

class AdsService {
public:
    explicit AdsService(Server& server);

    // Replaces the inventory's answers for ctx (an array) and restarts its turns.
    void setAnswers(const std::string& ctx, const util::JSON& answers);
    void setGameList(const util::JSON& list);
    void setContent(const std::string& name, const std::string& text);
    // Serves body as "/ads/pages/<name>" from now on (replacing a page of that name).
    void setPage(const std::string& name, const std::string& contentType, const std::string& body);
    // "<server URL>/ads/pages/<name>"
    std::string pageUrl(const std::string& name) const;
    // The value of a form pair of a journal entry; "" when absent.
    static std::string formValue(const Exchange& x, const std::string& key);

private:
    // "$BASE" in text replaced by base.
    static std::string withBase(std::string text, const std::string& base);
    // A "contents" entry's bytes; false for an entry of another form.
    static bool contentBytes(const util::JSON& content, std::string& bytes);
    bool authorised(Exchange& x) const;
    void ad(Exchange& x);
    void updateSection(const std::function<void(util::JSON&)>& change);
    void routePages();

    Server& server_;
    mutable std::mutex lock_;  // guards turns_
    std::map<std::string, size_t> turns_;
};

}  // namespace cloudsim
