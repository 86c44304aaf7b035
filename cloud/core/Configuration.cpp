/*
 * Forwards each call to a ConfigurationImpl, which the constructor creates from the identity
 * session and which lives as long as this object, so the methods use impl_ without a null test.
 */
#include <core/Configuration.h>

#include <core/detail/ConfigurationImpl.h>

namespace qvs {

Configuration::Configuration(const std::shared_ptr<IdentitySessionBase>& identity)
    : impl_(new ConfigurationImpl(identity)) {}

// Defaulted here and not in the header, because unique_ptr can delete ConfigurationImpl only where
// that type is complete.
Configuration::~Configuration() = default;

std::string Configuration::fetch(const std::string& key) { return impl_->fetch(key); }
std::string Configuration::get(const std::string& key) { return impl_->get(key); }
void Configuration::fetch(const std::string& key, const OnValue& onValue, const OnError& onError) {
    impl_->fetch(key, onValue, onError);
}
void Configuration::fetchConfiguration(const OnSuccess& onSuccess, const OnError& onError) {
    impl_->fetchConfiguration(onSuccess, onError);
}
void Configuration::loadCached() { impl_->loadCached(); }
void Configuration::update(const util::JSON& configuration) { impl_->update(configuration); }

}  // namespace qvs
