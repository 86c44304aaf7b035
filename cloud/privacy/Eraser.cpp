/*
 * Reads the server's erasure answer into an Erasure and forwards the two requests to Impl. An
 * unknown state text still gives a result, with NONE, whereas a missing member makes parseErasure
 * throw.
 */
#include <privacy/Eraser.h>

#include <privacy/detail/EraserImpl.h>

#include <util/JSON.h>

namespace qvs {

Eraser::ErasureState Eraser::stateFromText(const std::string& text) {
    if (text == "SCHEDULED") return SCHEDULED;
    if (text == "IN_PROGRESS") return IN_PROGRESS;
    if (text == "SUCCEEDED") return SUCCEEDED;
    if (text == "FAILED") return FAILED;
    return NONE;
}

Eraser::Erasure Eraser::parseErasure(const std::string& body) {
    const util::JSON answer = util::JSON::parse(body);
    Erasure e;
    e.state = stateFromText(answer.getString("state"));
    // Integer division from milliseconds to seconds, rounding towards zero: 1999 becomes 1. All
    // three times are required, whatever the state.
    e.created = answer.getInt64("created") / 1000;
    e.lastModified = answer.getInt64("lastModified") / 1000;
    e.scheduledErasure = answer.getInt64("scheduledErasure") / 1000;
    return e;
}

Eraser::Eraser(std::shared_ptr<IdentitySessionBase> identity) : impl_(new Impl(std::move(identity))) {}

Eraser::~Eraser() = default;

void Eraser::getErasureState(const OnErasure& onSuccess, const OnError& onError) {
    impl_->getErasureState(onSuccess, onError);
}

void Eraser::cancelErasure(const std::function<void()>& onSuccess, const OnError& onError) {
    impl_->cancelErasure(onSuccess, onError);
}

}  // namespace qvs
