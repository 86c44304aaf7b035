// The terms-of-service alert: reads the "tos" consent, shows its own texts with
// an accept button and a button that opens the terms page, and records an accept.
// Main thread only; results come back on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qvs {

class IdentitySessionBase;

class TosDialog {
public:
    // 0 not read yet, 1 read and not accepted, 2 accepted.
    enum TosState { NOT_INITIALIZED = 0, NOT_ACCEPTED = 1, ACCEPTED = 2 };
    // 0: the request did not complete; 1: any other failure.
    enum ErrorCode { REQUEST_FAILED = 0, FAILED = 1 };

    using OnError = std::function<void(ErrorCode, const std::string&)>;

    // locale "" lets the consents service take the device's language.
    TosDialog(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale);
    // Callbacks still queued never run.
    virtual ~TosDialog();
    TosDialog(const TosDialog&) = delete;
    TosDialog& operator=(const TosDialog&) = delete;

    // Reads the consent once; later calls report the state without a request.
    // The dialog must outlive the request it starts.
    void initialize(const std::function<void(TosState)>& onSuccess, const OnError& onError);
    // onClosed once the pressed button was handled, with the state then. The
    // dialog must outlive the alert.
    void show(const std::function<void(TosState)>& onClosed);
    TosState getState() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
