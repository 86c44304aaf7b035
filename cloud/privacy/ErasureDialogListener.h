// The erasure alert's listener: forwards the pressed button to its click
// callback, then deletes itself. Made with new for one showing.
#pragma once

#include <functional>

#include <pf/AlertBox.h>
#include <pf/AlertBoxListener.h>

namespace qvs {

class ErasureDialogListener : public pf::AlertBoxListener {
public:
    using Click = std::function<void(pf::AlertBox*, pf::AlertBox::Result)>;

    explicit ErasureDialogListener(Click click) : click_(std::move(click)) {}
    ~ErasureDialogListener() override = default;

    void onAlertBoxButtonClicked(pf::AlertBox* dialog, int result) override {
        if (click_) click_(dialog, static_cast<pf::AlertBox::Result>(result));
        delete this;
    }

private:
    Click click_;
};

}  // namespace qvs
