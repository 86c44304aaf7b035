// Leaderboards of the GameKit stand-in over GameCenterData.
#include <gamekit/Leaderboard.h>

#include <algorithm>
#include <set>

#include <gamekit/detail/MainThread.h>
#include <gamekit/detail/Requests.h>

namespace platform {

using detail::gameKitError;
using detail::gameKitLater;
using detail::requestError;

// Answers leaderboard requests from the data held by GameCenterData. Each request first asks
// requestError, works out its whole answer during the call and passes copies to gameKitLater, so a
// handler sees the data as it was at the call, not at the pump. Scores kept by reportScore are
// what loadScores filters, ranks and slices; ranks are worked out anew at each load and are stored
// as 0. An empty handler is accepted by all three requests.
void Leaderboard::loadCategories(const CategoriesHandler& handler) {
    std::vector<std::string> categories, titles;
    std::optional<GameKitError> error = requestError(GameCenterData::LOAD_CATEGORIES);
    if (!error) {
        for (const auto& [identifier, title] : GameCenterData::shared().state().categories) {
            categories.push_back(identifier);
            titles.push_back(title);
        }
    }
    gameKitLater([handler, categories, titles, error] {
        if (handler) handler(categories, titles, error);
    });
}

void Leaderboard::reportScore(const GameKitScore& score, const ReportHandler& handler) {
    std::optional<GameKitError> error = requestError(GameCenterData::REPORT_SCORE);
    if (!error) {
        GameCenterData& data = GameCenterData::shared();
        // Works on a copy that is handed back through setState, so an unknown category leaves the
        // shared data untouched.
        GameCenterDataState state = data.state();
        const bool known = std::any_of(state.categories.begin(), state.categories.end(),
                                       [&](const auto& c) { return c.first == score.category; });
        if (!known) {
            error = gameKitError(GameKitError::UNKNOWN, "The requested leaderboard does not exist.");
        } else {
            // The score goes to the signed-in player; the playerID and rank inside the passed
            // score are ignored.
            const std::string player = LocalPlayer::localPlayer().playerID();
            std::vector<GameKitScore>& list = state.scores[score.category];
            auto it = std::find_if(list.begin(), list.end(), [&](const GameKitScore& s) { return s.playerID == player; });
            GameKitScore kept{player, score.category, score.value, 0};
            // One entry per player and category: with 50 stored, a report of 40 or 50 changes
            // nothing and 90 replaces it. The state is saved in each case, so a failed write is
            // reported even when the value did not change.
            if (it == list.end())
                list.push_back(kept);
            else if (it->value < score.value)
                *it = kept;
            if (!data.setState(state)) error = gameKitError(GameKitError::UNKNOWN, "The score could not be saved.");
        }
    }
    gameKitLater([handler, error] {
        if (handler) handler(error);
    });
}

void Leaderboard::loadScores(const ScoresHandler& handler) {
    lang::Ptr<Leaderboard> self(this);
    std::optional<GameKitError> error = requestError(GameCenterData::LOAD_SCORES);
    // Comes after requestError, so a queued failure wins over a bad range and is used up by it.
    // The check also keeps rangeLocation - 1 from going negative before the cast to size_t below.
    if (!error && (rangeLocation < 1 || rangeLength < 1))
        error = gameKitError(GameKitError::UNKNOWN, "The requested range is invalid.");
    std::vector<GameKitScore> page;
    std::optional<GameKitScore> local;
    int total = 0;
    if (!error) {
        const GameCenterDataState state = GameCenterData::shared().state();
        const std::string player = LocalPlayer::localPlayer().playerID();
        std::set<std::string> scope;
        if (playerScope == SCOPE_FRIENDS) {
            scope.insert(player);
            for (const GameKitPlayer& f : LocalPlayer::localPlayer().state().friends) scope.insert(f.playerID);
        }
        std::vector<GameKitScore> ranked;
        // The category is not checked against the known ones here: one without scores gives an
        // empty page and no error.
        auto found = state.scores.find(category);
        if (found != state.scores.end())
            for (const GameKitScore& s : found->second)
                if (playerScope != SCOPE_FRIENDS || scope.count(s.playerID)) ranked.push_back(s);
        // Best first; equal values in player id order, so ranks are stable.
        std::sort(ranked.begin(), ranked.end(), [](const GameKitScore& a, const GameKitScore& b) {
            return a.value != b.value ? a.value > b.value : a.playerID < b.playerID;
        });
        // Ranks are given after the scope filter and before slicing, so friend ranks count friends
        // only, and the local score is found even when it lies outside the page.
        for (size_t i = 0; i < ranked.size(); ++i) {
            ranked[i].rank = static_cast<int>(i + 1);
            ranked[i].category = category;
            if (ranked[i].playerID == player) local = ranked[i];
        }
        total = static_cast<int>(ranked.size());
        const size_t first = static_cast<size_t>(rangeLocation - 1);
        // A start past the end gives an empty page: with 3 scores and rangeLocation 4, first is 3
        // and the loop does not run.
        for (size_t i = first; i < ranked.size() && i - first < static_cast<size_t>(rangeLength); ++i)
            page.push_back(ranked[i]);
    }
    gameKitLater([self, handler, page, local, total, error] {
        // Set on failure too: a failed load clears the earlier local score and puts maxRange back
        // to 0.
        self->localPlayerScore_ = local;
        self->maxRange_ = total;
        if (handler) handler(page, error);
    });
}

}  // namespace platform
