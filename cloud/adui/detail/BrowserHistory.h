// The browser's back/forward list of page addresses. The platform web view model
// keeps no history of its own, so the browser keeps the pages it let load.
#pragma once

#include <string>
#include <vector>

namespace qvs {
namespace ads {
namespace detail {

class BrowserHistory {
public:
    // A new page: the pages ahead of the current one are dropped.
    void visit(const std::string& url) {
        if (index_ + 1 < entries_.size()) entries_.resize(index_ + 1);
        if (!entries_.empty() && entries_.back() == url) return;
        entries_.push_back(url);
        index_ = entries_.size() - 1;
    }
    bool canGoBack() const { return !entries_.empty() && index_ > 0; }
    bool canGoForward() const { return index_ + 1 < entries_.size(); }
    // The page moved to; call only when allowed.
    const std::string& back() { return entries_[--index_]; }
    const std::string& forward() { return entries_[++index_]; }

private:
    std::vector<std::string> entries_;
    size_t index_ = 0;
};

}  // namespace detail
}  // namespace ads
}  // namespace qvs
