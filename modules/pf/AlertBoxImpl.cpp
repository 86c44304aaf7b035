// Building and presenting the alert, on the main thread.
#include <pf/AlertBoxImpl.h>

#include <utility>

#include <alerts/AlertPresenter.h>
#include <lang/EventProcessor.h>
#include <pf/AlertBox.h>

namespace pf {

AlertBoxImpl::~AlertBoxImpl() = default;

void AlertBoxImpl::show(const std::string& title, const std::string& message, int buttons,
                        AlertBoxListener* listener, AlertBox* dialog) {
    platform::Alert alert;
    alert.title = title;
    alert.message = message;
    alert.buttons = ZelAlertViewDelegate::titlesFor(buttons, buttonTitles);
    int mappedType = buttons;
    if (alert.buttons.empty()) {
        // An alert without buttons could never be closed nor answered.
        alert.buttons = ZelAlertViewDelegate::titlesFor(AlertBox::BUTTONS_OK, buttonTitles);
        mappedType = AlertBox::BUTTONS_OK;
    }
    if (listener) {
        if (!delegate_) delegate_ = new ZelAlertViewDelegate();
        delegate_->m_dialog = dialog;
        delegate_->m_buttonType = mappedType;
        delegate_->m_listener = listener;
        // The open alert keeps the delegate alive, as the system alert would.
        lang::Ptr<ZelAlertViewDelegate> delegate = delegate_;
        alert.onButton = [delegate](int index) { delegate->clickedButtonAtIndex(index); };
    }
    if (platform::isMainThread()) {
        platform::alertPresenter().present(alert);
        return;
    }
    std::function<void()> present = [alert]() { platform::alertPresenter().present(alert); };
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, lang::event::RUN, std::move(present));
}

}  // namespace pf
