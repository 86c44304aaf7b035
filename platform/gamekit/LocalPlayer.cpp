// The local player stand-in: state in its JSON file, answers posted to the main thread.
#include <gamekit/LocalPlayer.h>

#include <lang/EventProcessor.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Strings.h>
#include <statefile/StateFile.h>
#include <util/JSON.h>

namespace platform {
namespace {

// Keeps one remembered player with friends, read from the JSON file on first need and written back
// by setState. Calls take the one recursive lock, settle their answer at once and post the handler
// with later(), which runs it from the event queue. Signing in can take two rounds:
// setAuthenticateHandler hands out a login view, and the view's accept or refuse reaches
// finishLogin, which posts a second answer to the stored handler. Authentication answers are
// followed by notifyAuthenticationChanged, except the one that only hands out the view.
const char* const TAG = "GameKit";

// Built on first use and shared by load and setState, so both work on the same file.
platform::StateFile& stateFile() {
    static platform::StateFile file(LocalPlayer::FILE_NAME, TAG);
    return file;
}

// GameKit answers on the main thread, never inside the call.
void later(std::function<void()> fn) {
    lang::event::EventProcessor::getDefault().enqueueFunction(0, std::move(fn), 0);
}

// Writes the three keys that playerFrom demands; a key renamed on one side only would make decode
// throw on saved files.
util::JSON playerJson(const GameKitPlayer& p) {
    util::JSON o(util::JSON::Type::Object);
    o["playerID"] = util::JSON(p.playerID);
    o["alias"] = util::JSON(p.alias);
    o["displayName"] = util::JSON(p.displayName);
    return o;
}

// The returned reference points into o, so it must be copied before o goes away, as playerFrom
// does.
const std::string& stringField(const util::JSON& o, const char* key) {
    const std::string* s = o.tryGetString(key);
    if (!s) throw lang::Exception(lang::Format("GameKit player without string \"{0}\"", key));
    // Written back only as UTF-8: a text that would not survive a save is refused now.
    if (lang::findInvalidUTF8(*s) != std::string::npos)
        throw lang::Exception(lang::Format("GameKit player \"{0}\" is not UTF-8", key));
    return *s;
}

// The braces evaluate left to right, so the first bad field in this order is the one the exception
// names. Empty strings pass here; decode alone looks at an empty id.
GameKitPlayer playerFrom(const util::JSON& o) {
    if (o.type() != util::JSON::Type::Object) throw lang::Exception(lang::Format("GameKit player is not an object"));
    return GameKitPlayer{stringField(o, "playerID"), stringField(o, "alias"), stringField(o, "displayName")};
}

GameKitError unknownError(const char* what) { return GameKitError{GameKitError::UNKNOWN, what}; }

}  // namespace

// The local reference keeps this controller alive to the end of the method, whatever the dismissal
// releases. A view that was never presented has no presenter and goes straight on to finishLogin.
void GameKitLoginViewController::accept() {
    lang::Ptr<ViewController> self(this);
    if (presentingViewController()) presentingViewController()->dismissViewController(true);
    LocalPlayer::localPlayer().finishLogin(true);
}

// Runs in the same order as accept, but the remembered state stays as it is and the handler is
// answered with CANCELLED.
void GameKitLoginViewController::refuse() {
    lang::Ptr<ViewController> self(this);
    if (presentingViewController()) presentingViewController()->dismissViewController(true);
    LocalPlayer::localPlayer().finishLogin(false);
}

// Allocated once and not deleted, so posted functions that hold this stay valid, even during
// static destruction.
LocalPlayer& LocalPlayer::localPlayer() {
    static LocalPlayer* player = new LocalPlayer();
    return *player;
}

void LocalPlayer::load() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (loaded_) return;
    // Set before the read, so a missing or refused file is tried once and not on every call, until
    // reset() clears the flag. If decode throws, the assignment does not happen and state_ keeps
    // its signed-out defaults.
    loaded_ = true;
    state_ = LocalPlayerState();
    stateFile().load([this](const std::string& bytes) { state_ = decode(bytes); });
}

bool LocalPlayer::isAuthenticated() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    load();
    return state_.authenticated;
}

// Holding the lock around isAuthenticated, which locks again, makes the check and the read see one
// state; this is why the mutex is recursive. The two getters below work the same way.
std::string LocalPlayer::playerID() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return isAuthenticated() ? state_.player.playerID : std::string();
}
std::string LocalPlayer::alias() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return isAuthenticated() ? state_.player.alias : std::string();
}
std::string LocalPlayer::displayName() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return isAuthenticated() ? state_.player.displayName : std::string();
}

void LocalPlayer::setAuthenticateHandler(const AuthenticateHandler& handler) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    authenticateHandler_ = handler;
    // An empty handler clears the stored one and leaves a scripted failure in place for the next
    // authentication.
    if (!handler) return;
    const bool signedIn = isAuthenticated();
    // The scripted failure is taken at the call and used once; it wins even when the player is
    // signed in.
    const std::optional<GameKitError> error = authenticationError_;
    authenticationError_.reset();
    // Captures its own copy of the handler, so one set before the pump does not replace this
    // answer.
    later([this, handler, signedIn, error] {
        if (error) {
            handler(nullptr, error);
            notifyAuthenticationChanged();
        } else if (signedIn) {
            handler(nullptr, std::nullopt);
            notifyAuthenticationChanged();
        } else {
            // The notice follows once the player accepted or refused the view.
            handler(lang::Ptr<ViewController>(new GameKitLoginViewController()), std::nullopt);
        }
    });
}

// Unlike setAuthenticateHandler, this neither stores the handler nor offers a login view, and an
// empty handler still leads to the notice.
void LocalPlayer::authenticateWithCompletionHandler(const CompletionHandler& handler) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    std::optional<GameKitError> error = authenticationError_;
    authenticationError_.reset();
    if (!error && !isAuthenticated())
        error = GameKitError{GameKitError::NOT_AUTHENTICATED, "The local player is not authenticated."};
    later([this, handler, error] {
        if (handler) handler(error);
        notifyAuthenticationChanged();
    });
}

void LocalPlayer::failNextAuthentication(const GameKitError& error) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    authenticationError_ = error;
}

int LocalPlayer::addAuthenticationObserver(const AuthenticationObserver& observer) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Ids count up and are not reused after a removal, so an old id cannot remove a newer
    // observer.
    const int id = nextObserverId_++;
    observers_[id] = observer;
    return id;
}

void LocalPlayer::removeAuthenticationObserver(int id) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    observers_.erase(id);
}

// Observers are called in id order with the lock released, one round per notice. One added during
// the round is not in the copy and is first called at the next notice.
void LocalPlayer::notifyAuthenticationChanged() {
    // Copied first: an observer may add or remove observers.
    std::map<int, AuthenticationObserver> observers;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        observers = observers_;
    }
    for (const auto& entry : observers) {
        {
            std::lock_guard<std::recursive_mutex> g(mutex_);
            if (!observers_.count(entry.first)) continue;  // removed by an earlier observer
        }
        entry.second();
    }
}

// Accepting signs in only when the remembered player has an id, because decode refuses a signed-in
// state without one. With no handler stored, there is neither an answer nor a notice.
void LocalPlayer::finishLogin(bool accepted) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    load();
    if (accepted && !state_.player.playerID.empty()) {
        // The whole state is copied and only the flag changed, since setState replaces everything,
        // friends included.
        LocalPlayerState next = state_;
        next.authenticated = true;
        setState(next);
    }
    // This is the handler stored now, which may be a later one than the handler that received the
    // view.
    const AuthenticateHandler handler = authenticateHandler_;
    if (!handler) return;
    std::optional<GameKitError> error;
    if (!accepted) error = GameKitError{GameKitError::CANCELLED, "The requested operation has been cancelled."};
    else if (!state_.authenticated) error = GameKitError{GameKitError::NOT_AUTHENTICATED, "No player to sign in."};
    later([this, handler, error] {
        handler(nullptr, error);
        notifyAuthenticationChanged();
    });
}

void LocalPlayer::loadFriends(const FriendsHandler& handler) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!handler) return;
    std::optional<GameKitError> error;
    std::vector<std::string> ids;
    // Being signed out is answered first and does not use up a scripted failure; nor does a call
    // without a handler, which returns above.
    if (!isAuthenticated()) {
        error = GameKitError{GameKitError::NOT_AUTHENTICATED, "The local player is not authenticated."};
    } else if (failFriendLoads_ > 0) {
        --failFriendLoads_;
        error = unknownError("Loading the friends failed.");
    } else {
        for (const GameKitPlayer& f : state_.friends) ids.push_back(f.playerID);
    }
    later([handler, ids, error] { handler(ids, error); });
}

// Needs no sign-in: the remembered player and friends are found while signed out as well.
void LocalPlayer::loadPlayersForIdentifiers(const std::vector<std::string>& playerIDs, const PlayersHandler& handler) {
    if (!handler) return;
    LocalPlayer& self = localPlayer();
    std::lock_guard<std::recursive_mutex> g(self.mutex_);
    self.load();
    std::optional<GameKitError> error;
    std::vector<GameKitPlayer> players;
    if (self.failPlayerLoads_ > 0) {
        --self.failPlayerLoads_;
        error = unknownError("Loading the players failed.");
    } else {
        // An id asked for twice is answered twice. With player G:1 and friend G:3, the ids G:3,
        // G:9, G:1 give G:3 and then G:1. An id that is both the player's and a friend's gives the
        // player's own record.
        for (const std::string& id : playerIDs) {
            if (self.state_.player.playerID == id) {
                players.push_back(self.state_.player);
                continue;
            }
            for (const GameKitPlayer& f : self.state_.friends)
                if (f.playerID == id) {
                    players.push_back(f);
                    break;
                }
        }
    }
    later([handler, players, error] { handler(players, error); });
}

// Sets the count rather than adding to it: after 2, two loads fail and the third answers; 0 ends
// the failures.
void LocalPlayer::failFriendLoads(int count) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    failFriendLoads_ = count;
}

void LocalPlayer::failPlayerLoads(int count) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    failPlayerLoads_ = count;
}

bool LocalPlayer::setState(const LocalPlayerState& state) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Marks the state as loaded, so a later load() does not overwrite it with the file. Memory
    // keeps the new state even when the save returns false.
    loaded_ = true;
    state_ = state;
    return stateFile().save(encode(state));
}

LocalPlayerState LocalPlayer::state() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    load();
    return state_;
}

// Leaves the file and nextObserverId_ alone. Answers already posted hold their own copies and
// still run.
void LocalPlayer::reset() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    loaded_ = false;
    state_ = LocalPlayerState();
    authenticateHandler_ = nullptr;
    failFriendLoads_ = 0;
    failPlayerLoads_ = 0;
    authenticationError_.reset();
}

std::string LocalPlayer::encode(const LocalPlayerState& state) {
    util::JSON root(util::JSON::Type::Object);
    root["authenticated"] = util::JSON(state.authenticated);
    root["player"] = playerJson(state.player);
    util::JSON friends(util::JSON::Type::Array);
    for (size_t i = 0; i < state.friends.size(); ++i) friends[i] = playerJson(state.friends[i]);
    root["friends"] = friends;
    return root.toString(true);
}

// Reads what encode writes, and throws before anything is returned. "authenticated" and "player"
// are required, while a missing "friends" means none.
LocalPlayerState LocalPlayer::decode(const std::string& text) {
    const util::JSON root = util::JSON::parse(text);
    if (root.type() != util::JSON::Type::Object)
        throw lang::Exception(lang::Format("GameKit state is not an object"));
    LocalPlayerState state;
    const util::JSON* authenticated = root.tryGet("authenticated");
    if (!authenticated || authenticated->type() != util::JSON::Type::Bool)
        throw lang::Exception(lang::Format("GameKit state without boolean \"authenticated\""));
    state.authenticated = authenticated->asBool();
    const util::JSON* player = root.tryGet("player");
    if (!player) throw lang::Exception(lang::Format("GameKit state without \"player\""));
    state.player = playerFrom(*player);
    // An empty id is accepted while signed out, so the default state can be saved and read back.
    if (state.authenticated && state.player.playerID.empty())
        throw lang::Exception(lang::Format("GameKit state signed in without a player id"));
    if (const util::JSON* friends = root.tryGet("friends")) {
        if (friends->type() != util::JSON::Type::Array)
            throw lang::Exception(lang::Format("GameKit \"friends\" is not an array"));
        for (const util::JSON& f : friends->asArray()) state.friends.push_back(playerFrom(f));
    }
    return state;
}

}  // namespace platform
