/*
 * Keeps the selected row valid as rows change and moves it for code or for the player; only the
 * player's choice is reported.
 */
#include <account/PickerView.h>

#include <algorithm>

namespace qvs {
namespace account {

void PickerView::setRows(const std::vector<std::string>& rows) {
    rows_ = rows;
    selected_ = rows_.empty() ? 0 : std::min(selected_, static_cast<int>(rows_.size()) - 1);
}

std::string PickerView::selectedText() const { return rows_.empty() ? std::string() : rows_[selected_]; }

void PickerView::selectRow(int row, bool animated) {
    lastMoveAnimated_ = animated;
    if (rows_.empty()) return;
    // Out-of-range rows are clamped here, whereas chooseRow refuses them.
    selected_ = std::max(0, std::min(row, static_cast<int>(rows_.size()) - 1));
}

bool PickerView::chooseRow(int row) {
    if (isHidden() || row < 0 || row >= static_cast<int>(rows_.size())) return false;
    selected_ = row;
    if (chosen_) {
        // Copied so the callback may replace itself while running.
        std::function<void(int)> callback = chosen_;
        callback(row);
    }
    return true;
}

}  // namespace account
}  // namespace qvs
