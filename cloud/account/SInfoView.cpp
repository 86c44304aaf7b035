/*
 * Binds the page's three controls by their layout names and sets no content, so image and text
 * stay with the caller.
 */
#include <account/SInfoView.h>

namespace qvs {
namespace account {

lang::Ptr<SInfoView> SInfoView::infoView() { return lang::Ptr<SInfoView>(new SInfoView()); }

SInfoView::SInfoView() : AccountScreen("SInfoView") {
    nextButton = control<Button>("nextButton", "button");
    imageView = control<ImageView>("imageView", "imageView");
    label = control<Label>("label", "label");
    awakeFromLayout({}, {"label"});
}

}  // namespace account
}  // namespace qvs
