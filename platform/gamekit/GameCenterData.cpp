// The Game Center data of the GameKit stand-in and its file.
#include <gamekit/GameCenterData.h>

#include <cmath>
#include <set>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Strings.h>
#include <statefile/StateFile.h>
#include <util/JSON.h>

namespace platform {
namespace {

// Keeps the Game Center state in memory and mirrors it as one JSON text in a file. The file is
// read on the first call that needs the state, through decode, and setState replaces the memory
// and writes everything again through encode. reset goes back to the unloaded condition, so the
// next state() reads the file anew. Decoding is strict: the small reader helpers throw on the
// first missing, mistyped or invalid member. Queued failures live only in memory, under the same
// lock as the state.
const char* const TAG = "GameKit";

StateFile& stateFile() {
    static StateFile file(GameCenterData::FILE_NAME, TAG);
    return file;
}

using util::JSON;

// A missing member and one of the wrong type give the same error, in which typeName is only used
// for the message. The result refers into o, so o must outlive it.
const JSON& member(const JSON& o, const char* key, JSON::Type type, const char* typeName) {
    const JSON* value = o.tryGet(key);
    if (!value || value->type() != type)
        throw lang::Exception(lang::Format("GameKit data without {0} \"{1}\"", typeName, key));
    return *value;
}

// Written back only as UTF-8: a text that would not survive a save is refused now.
const std::string& utf8(const std::string& s, const char* what) {
    if (lang::findInvalidUTF8(s) != std::string::npos)
        throw lang::Exception(lang::Format("GameKit data \"{0}\" is not UTF-8", what));
    return s;
}

// The key also serves as the name in the error for invalid UTF-8.
const std::string& text(const JSON& o, const char* key) {
    return utf8(member(o, key, JSON::Type::String, "string").asString(), key);
}

bool flag(const JSON& o, const char* key) { return member(o, key, JSON::Type::Bool, "boolean").asBool(); }

const JSON::Array& list(const JSON& o, const char* key) {
    return member(o, key, JSON::Type::Array, "array").asArray();
}

// Checks array entries before their members are looked up.
const JSON& object(const JSON& o) {
    if (o.type() != JSON::Type::Object) throw lang::Exception(lang::Format("GameKit data entry is not an object"));
    return o;
}

JSON achievementJson(const GameKitAchievement& a) {
    JSON o(JSON::Type::Object);
    o["identifier"] = JSON(a.identifier);
    o["percentComplete"] = JSON(a.percentComplete);
    o["completed"] = JSON(a.completed);
    o["hidden"] = JSON(a.hidden);
    return o;
}

GameKitAchievement achievementFrom(const JSON& j) {
    const JSON& o = object(j);
    GameKitAchievement a;
    a.identifier = text(o, "identifier");
    a.percentComplete = member(o, "percentComplete", JSON::Type::Number, "number").asNumber().doubleValue;
    // Written as a negated range so that NaN is refused too, since every comparison with NaN is
    // false.
    if (!(a.percentComplete >= 0 && a.percentComplete <= 100))
        throw lang::Exception(lang::Format("GameKit achievement \"{0}\" outside 0 to 100 percent", a.identifier));
    // Taken as stored, not worked out again from the percentage.
    a.completed = flag(o, "completed");
    a.hidden = flag(o, "hidden");
    return a;
}

}  // namespace

GameCenterData& GameCenterData::shared() {
    // Never deleted, so the object stays usable while other statics are destroyed at exit.
    static GameCenterData* data = new GameCenterData();
    return *data;
}

void GameCenterData::load() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (loaded_) return;
    // Set before reading, so a file that could not be used is not tried again until reset.
    loaded_ = true;
    state_ = GameCenterDataState();
    // The assignment happens only after decode has returned, so a text it refuses leaves the empty
    // state set above.
    stateFile().load([this](const std::string& bytes) { state_ = decode(bytes); });
}

GameCenterDataState GameCenterData::state() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Takes the same mutex a second time on this thread, which is why it has to be recursive.
    load();
    return state_;
}

bool GameCenterData::setState(const GameCenterDataState& state) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Without this, the next state() would load the file over the state just set. It also holds
    // when the save below fails: memory then has the new state and the file does not.
    loaded_ = true;
    state_ = state;
    return stateFile().save(encode(state));
}

// Leaves the file itself alone; unsaved state is lost.
void GameCenterData::reset() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    loaded_ = false;
    state_ = GameCenterDataState();
    failures_.clear();
}

void GameCenterData::failNext(Request request, const GameKitError& error) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    failures_.emplace_back(request, error);
}

std::optional<GameKitError> GameCenterData::takeFailure(Request request) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Finds the oldest failure of this kind. Those queued for other kinds are passed over and keep
    // their order.
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->first != request) continue;
        // Copied first, because erase invalidates the iterator.
        GameKitError error = it->second;
        failures_.erase(it);
        return error;
    }
    return std::nullopt;
}

std::string GameCenterData::encode(const GameCenterDataState& state) {
    JSON root(JSON::Type::Object);
    JSON categories(JSON::Type::Array);
    for (size_t i = 0; i < state.categories.size(); ++i) {
        JSON c(JSON::Type::Object);
        c["identifier"] = JSON(state.categories[i].first);
        c["title"] = JSON(state.categories[i].second);
        categories[i] = c;
    }
    root["categories"] = categories;
    JSON descriptions(JSON::Type::Array);
    for (size_t i = 0; i < state.descriptions.size(); ++i) {
        const GameKitAchievementDescription& d = state.descriptions[i];
        JSON o(JSON::Type::Object);
        o["identifier"] = JSON(d.identifier);
        o["title"] = JSON(d.title);
        o["achievedDescription"] = JSON(d.achievedDescription);
        o["hidden"] = JSON(d.hidden);
        descriptions[i] = o;
    }
    root["descriptions"] = descriptions;
    JSON achievements(JSON::Type::Object);
    for (const auto& [player, list] : state.achievements) {
        JSON a(JSON::Type::Array);
        for (size_t i = 0; i < list.size(); ++i) a[i] = achievementJson(list[i]);
        achievements[player] = a;
    }
    root["achievements"] = achievements;
    JSON scores(JSON::Type::Object);
    for (const auto& [category, list] : state.scores) {
        JSON a(JSON::Type::Array);
        for (size_t i = 0; i < list.size(); ++i) {
            // The rank is not written, and the category is already the key that holds this list;
            // decode puts it back from there.
            JSON s(JSON::Type::Object);
            s["playerID"] = JSON(list[i].playerID);
            s["value"] = JSON(list[i].value);
            a[i] = s;
        }
        scores[category] = a;
    }
    root["scores"] = scores;
    return root.toString(true);
}

GameCenterDataState GameCenterData::decode(const std::string& bytes) {
    const JSON root = JSON::parse(bytes);
    if (root.type() != JSON::Type::Object) throw lang::Exception(lang::Format("GameKit data is not an object"));
    // All four members read below are required. encode writes them even when they are empty, so an
    // empty state still makes a readable file.
    GameCenterDataState state;
    for (const JSON& c : list(root, "categories"))
        state.categories.emplace_back(text(object(c), "identifier"), text(c, "title"));
    for (const JSON& d : list(root, "descriptions")) {
        GameKitAchievementDescription out;
        // Checking d once here covers the reads that follow.
        out.identifier = text(object(d), "identifier");
        out.title = text(d, "title");
        out.achievedDescription = text(d, "achievedDescription");
        out.hidden = flag(d, "hidden");
        state.descriptions.push_back(out);
    }
    for (const auto& [player, entries] : member(root, "achievements", JSON::Type::Object, "object").asObject()) {
        if (entries.type() != JSON::Type::Array)
            throw lang::Exception(lang::Format("GameKit achievements of \"{0}\" are not an array", player));
        // The entry is made before the loop, so a player with an empty list is kept. The key needs
        // its own UTF-8 check, as it does not pass through text().
        std::vector<GameKitAchievement>& out = state.achievements[utf8(player, "achievements")];
        for (const JSON& a : entries.asArray()) out.push_back(achievementFrom(a));
    }
    for (const auto& [category, entries] : member(root, "scores", JSON::Type::Object, "object").asObject()) {
        if (entries.type() != JSON::Type::Array)
            throw lang::Exception(lang::Format("GameKit scores of \"{0}\" are not an array", category));
        std::vector<GameKitScore>& out = state.scores[utf8(category, "scores")];
        // A new set for each category: a player may appear in several categories but only once in
        // each.
        std::set<std::string> players;
        for (const JSON& s : entries.asArray()) {
            GameKitScore score;
            score.category = category;
            score.playerID = text(object(s), "playerID");
            const JSON& value = member(s, "value", JSON::Type::Number, "number");
            // Checked against doubleValue below. For 1200 the two agree; for 1.5 no integer can
            // match, so the file is refused.
            score.value = value.asNumber().intValue;
            // Only whole numbers that an int64 holds exactly survive a save unchanged.
            if (static_cast<double>(score.value) != value.asNumber().doubleValue)
                throw lang::Exception(lang::Format("GameKit score of \"{0}\" is not a whole number", score.playerID));
            // insert reports false in second when the id is already in the set.
            if (!players.insert(score.playerID).second)
                throw lang::Exception(lang::Format("GameKit player \"{0}\" scored twice in \"{1}\"", score.playerID,
                                                   category));
            out.push_back(score);
        }
    }
    return state;
}

}  // namespace platform
