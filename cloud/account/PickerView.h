// A one-column picker of the account screens: its rows, the selected row, the
// looks the screens give it, and the callback of a row the player chooses.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <ui/View.h>

namespace qvs {
namespace account {

class PickerView : public platform::View {
public:
    explicit PickerView(const platform::Rect& frame = platform::Rect()) : View(frame) {}

    const std::vector<std::string>& rows() const { return rows_; }
    // Keeps the selection within the new rows (0 for an empty list).
    void setRows(const std::vector<std::string>& rows);
    // -1 while there are no rows.
    int selectedRow() const { return rows_.empty() ? -1 : selected_; }
    // The selected row's text; "" without rows.
    std::string selectedText() const;
    // Moves to row (clamped to the rows) without reporting it; animated is recorded.
    void selectRow(int row, bool animated);
    bool lastMoveAnimated() const { return lastMoveAnimated_; }

    // The player scrolls to row and lets go: selects it and reports it. False for
    // a row outside the list or a hidden picker.
    bool chooseRow(int row);
    void onRowChosen(std::function<void(int row)> callback) { chosen_ = std::move(callback); }

    float cornerRadius() const { return cornerRadius_; }
    float borderWidth() const { return borderWidth_; }
    const std::string& borderColor() const { return borderColor_; }
    float backgroundAlpha() const { return backgroundAlpha_; }
    void setLooks(float cornerRadius, float borderWidth, const std::string& borderColor, float backgroundAlpha) {
        cornerRadius_ = cornerRadius;
        borderWidth_ = borderWidth;
        borderColor_ = borderColor;
        backgroundAlpha_ = backgroundAlpha;
    }

private:
    std::vector<std::string> rows_;
    int selected_ = 0;
    bool lastMoveAnimated_ = false;
    std::function<void(int)> chosen_;
    float cornerRadius_ = 0;
    float borderWidth_ = 0;
    std::string borderColor_;
    float backgroundAlpha_ = 1;
};

}  // namespace account
}  // namespace qvs
