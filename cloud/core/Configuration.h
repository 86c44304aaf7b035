// The session configuration: a flat table of named string values handed out by
// the server, cached in the registry ("cloud" > "session_configuration") so a new
// run starts with the last table. Callbacks run on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <core/IdentitySessionBase.h>
#include <util/JSON.h>

namespace qvs {

class Configuration {
public:
    using OnValue = std::function<void(const std::string& key, const std::string& value)>;
    using OnError = std::function<void(const std::string& message)>;
    using OnSuccess = std::function<void()>;

    explicit Configuration(const std::shared_ptr<IdentitySessionBase>& identity);
    virtual ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // The stored value ("" when absent); asks the server first, without waiting,
    // while nothing fresh arrived in this run.
    virtual std::string fetch(const std::string& key);
    // The stored value ("" when absent); never sends.
    virtual std::string get(const std::string& key);
    // onValue with the value once a fresh table is there (at once when one is).
    virtual void fetch(const std::string& key, const OnValue& onValue, const OnError& onError);
    virtual void fetchConfiguration(const OnSuccess& onSuccess, const OnError& onError);
    // Restores the cached table; any failure keeps the table as it is.
    virtual void loadCached();
    // Replaces the table with the members of an object and caches it. Throws
    // util::JSON::BadType for a non-object, qvs::Exception for an unsupported
    // member type (nothing changed then).
    virtual void update(const util::JSON& configuration);

    class ConfigurationImpl;

private:
    std::unique_ptr<ConfigurationImpl> impl_;
};

}  // namespace qvs
