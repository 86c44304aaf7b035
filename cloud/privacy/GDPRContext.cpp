#include <privacy/GDPRContext.h>

#include <framework/ExitHook.h>
#include <privacy/ErasureDialog.h>
#include <privacy/TosDialog.h>

namespace qvs {

namespace {

// Shared by every context of the process; main thread only.
bool erasureDialogShowing = false;
bool tosDialogShowing = false;

}  // namespace

GDPRContext::GDPRContext(std::shared_ptr<IdentitySessionBase> identity)
    : erasureDialog_(new ErasureDialog(identity, "")), tosDialog_(new TosDialog(identity, "")) {}

GDPRContext::~GDPRContext() {
    tosDialog_.reset();
    erasureDialog_.reset();
}

void GDPRContext::initAndShowDialogs() {
    std::shared_ptr<GDPRContext> self = shared_from_this();
    if (!erasureDialogShowing) {
        erasureDialog_->initialize(
            [self] {
                if (erasureDialogShowing) return;
                erasureDialogShowing = true;
                self->erasureDialog_->show([self] {
                    erasureDialogShowing = false;
                    // The server keeps the erasure whatever the player does now.
                    if (self->erasureDialog_->cannotBeCancelled()) framework::exitProcess(0);
                });
            },
            [](ErasureDialog::ErrorCode, const std::string&) {});
    }
    if (!tosDialogShowing) {
        if (tosDialog_->getState() != TosDialog::NOT_INITIALIZED) {
            showTos();
        } else {
            tosDialog_->initialize([self](TosDialog::TosState) { self->showTos(); },
                                   [](TosDialog::ErrorCode, const std::string&) {});
        }
    }
}

void GDPRContext::showTos() {
    if (tosDialogShowing || tosDialog_->getState() != TosDialog::NOT_ACCEPTED) return;
    std::shared_ptr<GDPRContext> self = shared_from_this();
    tosDialogShowing = true;
    tosDialog_->show([self](TosDialog::TosState) {
        tosDialogShowing = false;
        self->showTos();
    });
}

}  // namespace qvs
