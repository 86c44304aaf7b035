/*
 * Lets the player enter a date through three text fields, each paired with a picker that opens
 * below a tap and writes its choice back as text. The constructor reads today's date once, builds
 * the row lists from it and ties fields to pickers in the dates_ table, which the later methods
 * walk. A tap goes through tapAt to togglePicker, which asks rowOf where the picker should start.
 * The fields' texts hold the chosen values; the pickers are set from them again at each opening.
 * At most one picker stays open after a tap on a field.
 */
#include <account/SRegisterView1.h>

#include <cstdlib>
#include <ctime>

#include <account/AccountTexts.h>
#include <account/SHVBox.h>
#include <account/SUtils.h>
#include <account/detail/FieldImages.h>
#include <account/detail/Fields.h>
#include <core/Application.h>
#include <core/Log.h>
#include <launcher/UrlLauncher.h>
#include <lang/Clock.h>

namespace qvs {
namespace account {

namespace {

// Row 0 of the year list, so a year's row is the year minus this: 1990 is row 90. The list, the
// initial selection, rowOf and the log line all depend on it.
constexpr int FIRST_YEAR = 1900;
const char* const NORMAL_IMAGE = detail::DATE_NORMAL_IMAGE;
const char* const OPEN_IMAGE = detail::DATE_OPEN_IMAGE;

}  // namespace

// An empty variable counts as unset and gives the default. The pages' paths are appended directly
// with a leading slash, so the value should not end in one.
std::string SRegisterView1::webSite() {
    const char* site = std::getenv(WEB_SITE_VARIABLE);
    return site && *site ? std::string(site) : std::string(DEFAULT_WEB_SITE);
}

lang::Ptr<SRegisterView1> SRegisterView1::registerView1() { return lang::Ptr<SRegisterView1>(new SRegisterView1()); }

SRegisterView1::SRegisterView1() : AccountScreen("SRegisterView1") {
    backButton = control<Button>("backButton", "button");
    questionButton = control<Button>("questionButton", "button");
    continueButton = control<Button>("continueButton", "button");
    dayFieldPicker = control<PickerView>("dayFieldPicker", "picker");
    monthFieldPicker = control<PickerView>("monthFieldPicker", "picker");
    yearFieldPicker = control<PickerView>("yearFieldPicker", "picker");
    dayTextField = control<TextField>("dayTextField", "textField");
    monthTextField = control<TextField>("monthTextField", "textField");
    yearTextField = control<TextField>("yearTextField", "textField");
    registerLabel = control<Label>("registerLabel", "label");
    screenNumberLabel = control<Label>("screenNumberLabel", "label");
    tosLabel = control<Label>("tosLabel", "label");
    dobLabel = control<Label>("dobLabel", "label");
    eulaLabel = control<Label>("eulaLabel", "label");
    andLabel = control<Label>("andLabel", "label");
    privacyPolicyLabel = control<Label>("privacyPolicyLabel", "label");

    const time_t now = static_cast<time_t>(lang::clock::wallSeconds());
    tm local{};
    localtime_r(&now, &local);
    // The month of struct tm counts from 0 and its year from 1900, hence the two corrections;
    // today_ then holds calendar numbers.
    today_[0] = local.tm_mday;
    today_[1] = local.tm_mon + 1;
    today_[2] = local.tm_year + 1900;
    for (int d = 1; d <= 31; ++d) days_.push_back(std::to_string(d));
    months_ = SUtils::monthArray();
    // The list ends with the current year, so a later year cannot be picked. It is not extended if
    // the screen stays open over New Year.
    for (int y = FIRST_YEAR; y <= today_[2]; ++y) years_.push_back(std::to_string(y));

    // The order day, month, year must match lists and today_, which the loop below reads with the
    // same index. The entries are plain pointers; the screen's Ptr members keep the controls
    // alive.
    dates_ = {{dayTextField.get(), dayFieldPicker.get(), "day"},
              {monthTextField.get(), monthFieldPicker.get(), "month"},
              {yearTextField.get(), yearFieldPicker.get(), "year"}};
    const std::vector<std::string>* lists[] = {&days_, &months_, &years_};
    for (size_t i = 0; i < dates_.size(); ++i) {
        PickerView* picker = dates_[i].picker;
        TextField* field = dates_[i].field;
        picker->setRows(*lists[i]);
        picker->setLooks(5, 1, "grey", 0.98f);
        // Days and months count from 1, so day 15 is row 14; the year, at index 2, is offset by
        // FIRST_YEAR instead.
        picker->selectRow(today_[i] - (i == 2 ? FIRST_YEAR : 1), false);
        // Choosing a row updates the field at once, before the picker is closed.
        picker->onRowChosen([picker, field](int row) { field->setText(detail::dateFieldText(picker->rows()[row])); });
    }

    dobLabel->setText(AccountTexts::text("wexel_id_birthday"));
    dayTextField->setPlaceholder(" " + AccountTexts::text("wexel_id_date_field_day"));
    monthTextField->setPlaceholder(" " + AccountTexts::text("wexel_id_date_field_month"));
    yearTextField->setPlaceholder(" " + AccountTexts::text("wexel_id_date_field_year"));
    tosLabel->setText(AccountTexts::text("wexel_id_agree_by_sign_in"));
    andLabel->setText(AccountTexts::text("wexel_id_and"));
    eulaLabel->setText(AccountTexts::text("wexel_id_terms_of_service"));
    privacyPolicyLabel->setText(AccountTexts::text("wexel_id_privacy_policy"));
    registerLabel->setText(AccountTexts::text("wexel_id_sign_up_title"));
    continueButton->setTitle(AccountTexts::text("wexel_id_continue"));
    awakeFromLayout({"registerLabel", "continueButton"}, {"continueButton"});

    // The box can size its labels only once their texts are set, so this follows the text
    // assignments. A parent of another type is left alone.
    if (SHVBox* title = dynamic_cast<SHVBox*>(registerLabel->parent())) {
        title->setSpacing(4);
        title->layoutSubviews();
    }
    if (SHVBox* terms = dynamic_cast<SHVBox*>(eulaLabel->parent())) {
        if (Application::getPreferredLanguage() == "ru") {
            platform::Rect f = terms->frame();
            // The height has to change before layoutSubviews, which reads the frame to place the
            // views.
            f.height *= 2;
            terms->setFrame(f);
        }
        terms->layoutSubviews();
    }
}

// The comparison is exact apart from the trimmed ends, so case matters. The 0 for an unknown name
// turns into row -1 in rowOf, which then falls back to today.
int SRegisterView1::monthNumber(const std::string& text) const {
    const std::string t = detail::trimmed(text);
    for (size_t i = 0; i < months_.size(); ++i) {
        if (months_[i] == t) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool SRegisterView1::anyPickerShown() const {
    for (const Date& d : dates_) {
        if (!d.picker->isHidden()) return true;
    }
    return false;
}

void SRegisterView1::hideAllPickers() {
    for (const Date& d : dates_) {
        d.picker->setHidden(true);
        d.field->setBackground(NORMAL_IMAGE);
    }
}

// The picker's identity tells which of the three conversions applies. A day field of 15 gives row
// 14, a year field of 1990 gives row 90.
int SRegisterView1::rowOf(const Date& d) const {
    const bool empty = detail::trimmed(d.field->text()).empty();
    const int todayRow = d.picker == dayFieldPicker.get()    ? today_[0] - 1
                         : d.picker == monthFieldPicker.get() ? today_[1] - 1
                                                              : today_[2] - FIRST_YEAR;
    if (empty) return todayRow;
    long row;
    if (d.picker == monthFieldPicker.get()) row = monthNumber(d.field->text()) - 1;
    else if (d.picker == dayFieldPicker.get()) row = detail::numberOf(d.field->text()) - 1;
    else row = detail::numberOf(d.field->text()) - FIRST_YEAR;
    // A value the list does not hold (typed or damaged) starts the picker on today.
    if (row < 0 || row >= static_cast<long>(d.picker->rows().size())) return todayRow;
    return static_cast<int>(row);
}

// Opening moves the picker to the field's value; closing copies the picker's value to the field.
// An empty field opened and closed without choosing a row therefore ends up with today's value.
void SRegisterView1::togglePicker(const Date& d) {
    if (d.picker->isHidden()) {
        const bool filled = !detail::trimmed(d.field->text()).empty();
        // The row is selected while the picker is still hidden and without animation, so it
        // appears already in place. The log line below reads this selection.
        d.picker->selectRow(rowOf(d), false);
        if (filled) {
            qvs::log("Account", "account/SRegisterView1", "togglePicker", __LINE__, "RegisterView1 - %sTextFieldpressed %ld",
                     d.name, static_cast<long>(d.picker->selectedRow() + (d.picker == yearFieldPicker.get() ? FIRST_YEAR : 1)));
        }
        d.picker->setHidden(false);
        d.field->setBackground(OPEN_IMAGE);
    } else {
        d.field->setText(detail::dateFieldText(d.picker->selectedText()));
        d.picker->setHidden(true);
        d.field->setBackground(NORMAL_IMAGE);
    }
}

void SRegisterView1::tapAt(float x, float y) {
    // Taken before any picker changes, so a tap that closes an open picker cannot also open a web
    // page.
    const bool pickersHidden = !anyPickerShown();
    if (pickersHidden && hits(*eulaLabel, x, y)) platform::UrlLauncher::openURL(webSite() + "/eula");
    else if (pickersHidden && hits(*privacyPolicyLabel, x, y)) platform::UrlLauncher::openURL(webSite() + "/privacy");
    for (const Date& d : dates_) {
        if (!hits(*d.field, x, y)) continue;
        togglePicker(d);
        // The other pickers are closed without copying their selection, unlike the tapped one when
        // it closes. Their fields get the normal image back to match.
        for (const Date& other : dates_) {
            if (other.picker == d.picker) continue;
            other.picker->setHidden(true);
            other.field->setBackground(NORMAL_IMAGE);
        }
        return;
    }
    // Reached when no date field was hit, including after a link was opened. The field texts are
    // not touched.
    hideAllPickers();
}

}  // namespace account
}  // namespace qvs
