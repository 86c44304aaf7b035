// Registration page 1: the date of birth in three fields with their pickers, the
// terms and privacy links and the continue button. Today's date comes from the
// wall clock (lang::clock::wallSeconds) in local time. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <account/AccountScreen.h>
#include <account/Label.h>
#include <account/PickerView.h>

namespace qvs {
namespace account {

class SRegisterView1 : public AccountScreen {
public:
    // The setting that names the maker's web site (scheme and host) for the licence
    // and privacy pages, and its default.
    static constexpr const char* WEB_SITE_VARIABLE = "PLUMORA_MAKER_WEB_SITE";
    static constexpr const char* DEFAULT_WEB_SITE = "https://www.example.com";
    static std::string webSite();

    static lang::Ptr<SRegisterView1> registerView1();

    lang::Ptr<Button> backButton, questionButton, continueButton;
    lang::Ptr<PickerView> dayFieldPicker, monthFieldPicker, yearFieldPicker;
    lang::Ptr<TextField> dayTextField, monthTextField, yearTextField;
    lang::Ptr<Label> registerLabel, screenNumberLabel, tosLabel, dobLabel, eulaLabel, andLabel, privacyPolicyLabel;

    const std::vector<std::string>& dayList() const { return days_; }
    const std::vector<std::string>& monthList() const { return months_; }
    const std::vector<std::string>& yearList() const { return years_; }
    int currentDay() const { return today_[0]; }
    int currentMonth() const { return today_[1]; }  // 1 to 12
    int currentYear() const { return today_[2]; }

    // The 1-based position of the trimmed text in the month list; 0 when none.
    int monthNumber(const std::string& text) const;
    bool anyPickerShown() const;
    // Hides the three pickers; the fields get the normal image.
    void hideAllPickers();

    // The licence or privacy page (only while no picker is open), then a field's
    // picker toggled or every picker hidden.
    void tapAt(float x, float y) override;

private:
    struct Date {
        TextField* field;
        PickerView* picker;
        const char* name;  // "day", "month", "year": the log line's word
    };

    SRegisterView1();
    void togglePicker(const Date& d);
    // The field's value as a row of its list; today's row for an empty field.
    int rowOf(const Date& d) const;

    std::vector<std::string> days_, months_, years_;
    int today_[3] = {1, 1, 1900};
    std::vector<Date> dates_;
};

}  // namespace account
}  // namespace qvs
