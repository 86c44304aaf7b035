// The remote configuration's service: its table, the answer handling on the
// "Configuration" worker thread, and the value conversion shared by the fetched
// answer, the cached record and a login's table.
#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <core/AsyncServiceBase.h>
#include <core/Configuration.h>

namespace qvs {

namespace detail {

using ConfigurationTable = std::map<std::string, std::string>;

// The members of a configuration object as strings. Throws qvs::Exception for a
// member that is null, an array or an object; util::JSON::BadType for a non-object.
ConfigurationTable convertConfiguration(const util::JSON& configuration);
// The table in JSON text whose member "config" is the configuration object (an
// empty table without one). Throws util::JSON::ParseError and the above.
ConfigurationTable parseConfiguration(const std::string& text);

}  // namespace detail

class Configuration::ConfigurationImpl : public core::AsyncServiceBase {
public:
    explicit ConfigurationImpl(const std::shared_ptr<IdentitySessionBase>& identity);
    ~ConfigurationImpl() override;

    std::string fetch(const std::string& key);
    std::string get(const std::string& key);
    void fetch(const std::string& key, const Configuration::OnValue& onValue, const Configuration::OnError& onError);
    void fetchConfiguration(const Configuration::OnSuccess& onSuccess, const Configuration::OnError& onError);
    void loadCached();
    void update(const util::JSON& configuration);

private:
    bool isFresh();
    void onAnswer(const net::HttpResponse& response, const Configuration::OnSuccess& onSuccess, const Configuration::OnError& onError);

    std::shared_ptr<IdentitySessionBase> identity_;
    std::recursive_mutex mutex_;
    detail::ConfigurationTable values_;
    std::time_t lastUpdated_ = 0;  // 0: nothing fresh in this run
};

}  // namespace qvs
