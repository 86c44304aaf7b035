// What the game calls to put up the privacy dialogs: the erasure warning while an
// erasure is scheduled and the terms alert until the terms are accepted. The
// game makes a context with std::make_shared, calls initAndShowDialogs and drops
// it; the context lives on through its pending callbacks. Main thread only.
#pragma once

#include <memory>

namespace qvs {

class IdentitySessionBase;
class ErasureDialog;
class TosDialog;

class GDPRContext : public std::enable_shared_from_this<GDPRContext> {
public:
    explicit GDPRContext(std::shared_ptr<IdentitySessionBase> identity);
    ~GDPRContext();
    GDPRContext(const GDPRContext&) = delete;
    GDPRContext& operator=(const GDPRContext&) = delete;

    // Both initialisations start here, the erasure's first; failures are dropped
    // (the next call tries again). std::bad_weak_ptr unless owned by a shared_ptr.
    void initAndShowDialogs();
    // The terms alert when the terms were read, are not accepted and no terms
    // alert of any context is up.
    void showTos();
    // Whether an erasure or terms dialog of any context is up or still waits for
    // the server's answer to the player's choice; initAndShowDialogs leaves such
    // a dialog alone until then.
    static bool anyDialogShowing();

private:
    std::unique_ptr<ErasureDialog> erasureDialog_;
    std::unique_ptr<TosDialog> tosDialog_;
};

}  // namespace qvs
