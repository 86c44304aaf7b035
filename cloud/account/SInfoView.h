// An information page: an image, a text and a next button; the controller sets
// the image and the text.
#pragma once

#include <account/AccountScreen.h>
#include <account/ImageView.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SInfoView : public AccountScreen {
public:
    static lang::Ptr<SInfoView> infoView();

    lang::Ptr<Button> nextButton;
    lang::Ptr<ImageView> imageView;
    lang::Ptr<Label> label;

private:
    SInfoView();
};

}  // namespace account
}  // namespace qvs
