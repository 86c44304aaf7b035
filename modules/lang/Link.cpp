// lang::event::Link: the status machine of one subscription.
#include <lang/Link.h>

#include <lang/detail/EventHandle.h>

namespace lang {
namespace event {

Link::Link(Callback callback, EventProcessor* processor, EventListener* listener)
    : callback_(std::move(callback)), listener_(listener), processor_(processor) {}

Link::~Link() {
    if (status_ == CONNECTED) status_ = callback_(this, DISCONNECTED);
    status_ = INVALID;
    callback_ = nullptr;
}

void Link::connect() {
    if (status_ == DISCONNECTED) status_ = callback_(this, CONNECTED);
}

namespace detail {

HandleBase::~HandleBase() {
    if (link) link->invalidate();
}

}  // namespace detail
}  // namespace event
}  // namespace lang
