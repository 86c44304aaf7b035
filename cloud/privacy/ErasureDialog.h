// The warning that an erasure of the player's data is scheduled, with its date
// and one button that cancels the erasure. Texts come from the bundle folder
// "dorvex-l10n/erasure" in the player's language, English built in. Main thread
// only; results come back on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qvs {

class IdentitySessionBase;

class ErasureDialog {
public:
    // 0: the request did not complete; 1: no erasure scheduled; 2: any other failure.
    enum ErrorCode { REQUEST_FAILED = 0, NOT_SCHEDULED = 1, FAILED = 2 };

    using OnError = std::function<void(ErrorCode, const std::string&)>;

    // locale "" takes the device's language; resolved against the shipped texts here.
    ErasureDialog(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale);
    // Callbacks still queued never run.
    virtual ~ErasureDialog();
    ErasureDialog(const ErasureDialog&) = delete;
    ErasureDialog& operator=(const ErasureDialog&) = delete;

    // onSuccess: an erasure is scheduled. Once known, later calls make no request.
    // The dialog must outlive the request it starts.
    void initialize(const std::function<void()>& onSuccess, const OnError& onError);
    // onClosed once the cancel request has been answered (after the player saw
    // the failure when it did not go through). The dialog must outlive the alert.
    void show(const std::function<void()>& onClosed);
    // The server refused a cancel ("Erasure can not be cancelled"); never cleared.
    bool cannotBeCancelled() const;

    // The text of the alert that tells the player a cancel did not go through.
    static const char* const CANCEL_FAILED_MESSAGE;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
