#include <privacy/GDPRContext.h>

#include <framework/ExitHook.h>
#include <lang/EventProcessor.h>
#include <privacy/ErasureDialog.h>
#include <privacy/TosDialog.h>

namespace qvs {

namespace {

// Shared by every context of the process; main thread only.
bool erasureDialogShowing = false;
bool tosDialogShowing = false;

// The reference to a context that its pending callbacks hold. The services
// destroy their copies of a callback on their workers, possibly after the main
// thread ran it: the last reference then leaves there, so its release is handed
// to the main thread, where the dialogs live.
struct MainThreadRef {
    std::shared_ptr<GDPRContext> context;
    explicit MainThreadRef(std::shared_ptr<GDPRContext> c) : context(std::move(c)) {}
    ~MainThreadRef() {
        std::shared_ptr<GDPRContext> released = std::move(context);
        lang::event::EventProcessor::getDefault().enqueueFunction(0, [released] {}, 0.0f);
    }
};

}  // namespace

GDPRContext::GDPRContext(std::shared_ptr<IdentitySessionBase> identity)
    : erasureDialog_(new ErasureDialog(identity, "")), tosDialog_(new TosDialog(identity, "")) {}

GDPRContext::~GDPRContext() {
    tosDialog_.reset();
    erasureDialog_.reset();
}

void GDPRContext::initAndShowDialogs() {
    auto self = std::make_shared<MainThreadRef>(shared_from_this());
    if (!erasureDialogShowing) {
        erasureDialog_->initialize(
            [self] {
                if (erasureDialogShowing) return;
                erasureDialogShowing = true;
                self->context->erasureDialog_->show([self] {
                    erasureDialogShowing = false;
                    // The server keeps the erasure whatever the player does now.
                    if (self->context->erasureDialog_->cannotBeCancelled()) framework::exitProcess(0);
                });
            },
            [](ErasureDialog::ErrorCode, const std::string&) {});
    }
    if (!tosDialogShowing) {
        if (tosDialog_->getState() != TosDialog::NOT_INITIALIZED) {
            showTos();
        } else {
            tosDialog_->initialize([self](TosDialog::TosState) { self->context->showTos(); },
                                   [](TosDialog::ErrorCode, const std::string&) {});
        }
    }
}

bool GDPRContext::anyDialogShowing() { return erasureDialogShowing || tosDialogShowing; }

void GDPRContext::showTos() {
    if (tosDialogShowing || tosDialog_->getState() != TosDialog::NOT_ACCEPTED) return;
    auto self = std::make_shared<MainThreadRef>(shared_from_this());
    tosDialogShowing = true;
    tosDialog_->show([self](TosDialog::TosState) {
        tosDialogShowing = false;
        self->context->showTos();
    });
}

}  // namespace qvs
