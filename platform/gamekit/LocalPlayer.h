// Stand-in for GameKit's local player: signed in or not, its player id, alias
// and display name, its friends, a login view that the player (a test, the demo)
// accepts or refuses, and friend and player loads that answer at a later pump of
// the main thread, or fail when a test asks. The player the platform remembers
// is kept in the JSON file FILE_NAME under the application-data folder, written
// atomically. Any thread (one lock); answers and the login view's controller
// calls belong to the main thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <lang/Ptr.h>
#include <ui/ViewController.h>

namespace platform {

struct GameKitPlayer {
    std::string playerID;
    std::string alias;
    std::string displayName;
};

// The errors GameKit hands out; other domains stand for errors of the system
// below it (network, ...). message is the localized description, "" for none.
struct GameKitError {
    static constexpr const char* ERROR_DOMAIN = "GKErrorDomain";
    enum Code {
        UNKNOWN = 1,
        CANCELLED = 2,
        NOT_AUTHENTICATED = 6,
        AUTHENTICATION_IN_PROGRESS = 7,
        NOT_SUPPORTED = 16
    };
    GameKitError() = default;
    GameKitError(int code_, std::string message_, std::string domain_ = ERROR_DOMAIN)
        : code(code_), message(std::move(message_)), domain(std::move(domain_)) {}

    int code = UNKNOWN;
    std::string message;
    std::string domain = ERROR_DOMAIN;
    // The error's user information ("NSLocalizedDescription", ...).
    std::map<std::string, std::string> userInfo;
};

// What the file holds: the player (signed in or not) and the player's friends.
struct LocalPlayerState {
    bool authenticated = false;
    GameKitPlayer player;
    std::vector<GameKitPlayer> friends;
};

// The login view GameKit hands to the authenticate handler.
class GameKitLoginViewController : public ViewController {
public:
    static constexpr const char* KIND = "GKHostedAuthenticateViewController";
    GameKitLoginViewController() : ViewController(KIND) {}
    // The player signs in as the remembered player (saved), or cancels; either
    // way the view is dismissed and the authenticate handler called again.
    void accept();
    void refuse();
};

class LocalPlayer {
public:
    static constexpr const char* FILE_NAME = "GameKitLocalPlayer.json";

    using AuthenticateHandler =
        std::function<void(const lang::Ptr<ViewController>& loginView, const std::optional<GameKitError>& error)>;
    using FriendsHandler =
        std::function<void(const std::vector<std::string>& playerIDs, const std::optional<GameKitError>& error)>;
    using PlayersHandler =
        std::function<void(const std::vector<GameKitPlayer>& players, const std::optional<GameKitError>& error)>;

    static LocalPlayer& localPlayer();

    bool isAuthenticated();
    // Empty while not authenticated.
    std::string playerID();
    std::string alias();
    std::string displayName();

    // Starts authentication; at the next pump the handler gets (null, none) when
    // signed in, or the login view to present; after the view is accepted or
    // refused it is called again with (null, none) or (null, CANCELLED).
    void setAuthenticateHandler(const AuthenticateHandler& handler);
    // The older form: at the next pump, no error when signed in, otherwise
    // NOT_AUTHENTICATED (or the scripted failure).
    using CompletionHandler = std::function<void(const std::optional<GameKitError>& error)>;
    void authenticateWithCompletionHandler(const CompletionHandler& handler);
    // Tests: the next authentication of either form fails with error (the
    // handler gets (null, error)).
    void failNextAuthentication(const GameKitError& error);

    // The authentication-changed notice: after every authentication outcome
    // (either form, login accepted or refused), at a pump after the handler.
    // Observers stay through reset(); the id removes one again.
    using AuthenticationObserver = std::function<void()>;
    int addAuthenticationObserver(const AuthenticationObserver& observer);
    void removeAuthenticationObserver(int id);

    // The friends' player ids at a later pump, or NOT_AUTHENTICATED / a scripted failure.
    void loadFriends(const FriendsHandler& handler);
    // The players known for the ids (friends and the player), in the ids' order;
    // unknown ids are left out. At a later pump.
    static void loadPlayersForIdentifiers(const std::vector<std::string>& playerIDs, const PlayersHandler& handler);

    // Tests and the demo: the next count friend loads (or player loads) fail with UNKNOWN.
    void failFriendLoads(int count);
    void failPlayerLoads(int count);
    // Replaces the remembered state and writes the file; false when it could not be written.
    bool setState(const LocalPlayerState& state);
    LocalPlayerState state();
    // Forgets what is in memory; the next call reads the file of the current folder.
    void reset();

    // The file's text; decode throws lang::Exception for anything else.
    static std::string encode(const LocalPlayerState& state);
    static LocalPlayerState decode(const std::string& text);

private:
    friend class GameKitLoginViewController;
    LocalPlayer() = default;
    void load();
    void finishLogin(bool accepted);
    // Posts the authentication-changed notice to the observers of that moment.
    void notifyAuthenticationChanged();

    std::recursive_mutex mutex_;  // guards every field below
    bool loaded_ = false;
    LocalPlayerState state_;
    AuthenticateHandler authenticateHandler_;
    int failFriendLoads_ = 0;
    int failPlayerLoads_ = 0;
    std::optional<GameKitError> authenticationError_;
    std::map<int, AuthenticationObserver> observers_;
    int nextObserverId_ = 1;
};

}  // namespace platform
