/*
 * Animates an image by a timer that is started again after each step, beginning in the
 * constructor.
 */
#include <account/SProgressView.h>

#include <string>

namespace qvs {
namespace account {

lang::Ptr<SProgressView> SProgressView::progressView() { return lang::Ptr<SProgressView>(new SProgressView()); }

SProgressView::SProgressView() : AccountScreen("SProgressView") {
    progressImageView = control<ImageView>("progressImageView", "imageView");
    awakeFromLayout({}, {});
    progressImageView->setImage("dot-1");
    timer_.setCallback([this] { step(); });
    timer_.start(STEP_SECONDS);
}

void SProgressView::step() {
    // Wraps within 1 to DOTS: 3 gives 3 % 6 + 1 = 4, and 6 gives 0 + 1 = 1.
    dot_ = dot_ % DOTS + 1;
    progressImageView->setImage("dot-" + std::to_string(dot_));
    timer_.start(STEP_SECONDS);
}

}  // namespace account
}  // namespace qvs
