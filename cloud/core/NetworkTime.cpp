/*
 * Forwards to Impl; the destructor is defined here because unique_ptr needs the complete Impl to
 * delete it.
 */
#include <core/NetworkTime.h>

#include <core/detail/NetworkTimeImpl.h>

namespace qvs {

NetworkTime::NetworkTime(const std::shared_ptr<IdentitySessionBase>& identity) : impl_(new Impl(identity)) {}

NetworkTime::~NetworkTime() = default;

void NetworkTime::sync(const OnTime& onTime, const OnError& onError) { impl_->sync(onTime, onError); }

}  // namespace qvs
