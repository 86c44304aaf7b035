// The player's data erasure as the server keeps it: its state, and the cancel of
// a scheduled one (this client never requests an erasure). Requests leave from
// the worker thread "Eraser"; every result reaches the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qvs {

class IdentitySessionBase;

class Eraser {
public:
    // NONE also stands for "no erasure" (a 404) and for state texts not known here.
    enum ErasureState { NONE = 0, SCHEDULED = 1, IN_PROGRESS = 2, SUCCEEDED = 3, FAILED = 4 };

    // Code 0 always means that the request did not complete.
    enum ErrorCode { REQUEST_FAILED = 0, INVALID_RESPONSE = 1 };

    // Times in seconds since 1970 (the wire carries milliseconds).
    struct Erasure {
        ErasureState state = NONE;
        int64_t created = 0;
        int64_t lastModified = 0;
        int64_t scheduledErasure = 0;
    };

    using OnErasure = std::function<void(const Erasure&)>;
    using OnError = std::function<void(ErrorCode, const std::string&)>;

    explicit Eraser(std::shared_ptr<IdentitySessionBase> identity);
    // Callbacks not yet run never run; answers still in flight are abandoned.
    virtual ~Eraser();
    Eraser(const Eraser&) = delete;
    Eraser& operator=(const Eraser&) = delete;

    // Exactly one callback runs later on the main thread unless this service goes first.
    void getErasureState(const OnErasure& onSuccess, const OnError& onError);
    void cancelErasure(const std::function<void()>& onSuccess, const OnError& onError);

    // The state a wire text stands for (whole, case-sensitive).
    static ErasureState stateFromText(const std::string& text);
    // The reading of a status-200 answer body; throws std::exception (util::JSON's
    // errors) when a member is missing or of the wrong type.
    static Erasure parseErasure(const std::string& body);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
