/*
 * Keeps a table of configuration strings and fills it from three sources: the service's answer,
 * the cached record and a JSON object handed to update. Each source is first converted into a
 * local table and then swapped in under mutex_, so a conversion that throws leaves the old values
 * in place. lastUpdated_ decides whether a fetch goes to the network or is answered from the
 * table. Results and errors reach the caller's callbacks through post, not by a direct call.
 */
#include <core/detail/ConfigurationImpl.h>

#include <core/CloudRegistry.h>
#include <core/Exception.h>
#include <core/Log.h>
#include <core/ServiceRequest.h>
#include <core/Utils.h>
#include <lang/Clock.h>

namespace qvs {

namespace {

const char* const kTag = "Core/Configuration";
const char* const kFile = "core/Configuration";
const std::string kCacheKey = "session_configuration";

std::time_t now() { return static_cast<std::time_t>(lang::clock::wallSeconds()); }

}  // namespace

namespace detail {

// Builds the table as a local, so one unsupported member costs the whole result: {"a":1,"b":null}
// throws and "a" is not delivered either.
ConfigurationTable convertConfiguration(const util::JSON& configuration) {
    ConfigurationTable table;
    for (const auto& member : configuration.asObject()) {
        const util::JSON& v = member.second;
        switch (v.type()) {
            case util::JSON::Type::Bool: table[member.first] = Utils::boolToString(v.asBool()); break;
            // Fractions are dropped; a negative number keeps its sign.
            case util::JSON::Type::Number: table[member.first] = std::to_string(v.asNumber().intValue); break;
            case util::JSON::Type::String: table[member.first] = v.asString(); break;
            default:
                throw Exception("JSON parse error when parsing session configuration: unsupported property value type");
        }
    }
    return table;
}

ConfigurationTable parseConfiguration(const std::string& text) {
    const util::JSON root = util::JSON::parse(text);
    const util::JSON* config = root.tryGet("config");
    // A missing "config" is not an error. An answer of {} with status 200 therefore empties the
    // table and still counts as fresh.
    if (!config || config->type() != util::JSON::Type::Object) return {};
    return convertConfiguration(*config);
}

}  // namespace detail

Configuration::ConfigurationImpl::ConfigurationImpl(const std::shared_ptr<IdentitySessionBase>& identity)
    : AsyncServiceBase("Configuration"), identity_(identity) {}

// The worker has to stop while the table, its mutex and identity_ still exist, because the answer
// handlers reach them through this.
Configuration::ConfigurationImpl::~ConfigurationImpl() { stopThread(); }

std::string Configuration::ConfigurationImpl::get(const std::string& key) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

// Freshness does not expire: any non-zero time counts, however old, so after one successful answer
// or update later fetches use the table.
bool Configuration::ConfigurationImpl::isFresh() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return lastUpdated_ != 0;
}

// The requests go out without the table's mutex: the answer handler takes it on
// the worker, inside the transport's callback lock.
std::string Configuration::ConfigurationImpl::fetch(const std::string& key) {
    // The answer is not waited for. The value returned below is what the table holds at that
    // moment, possibly a cached one or an empty string, and a new answer serves later calls.
    if (!isFresh())
        fetchConfiguration([] { qvs::log(kTag, kFile, "fetch", __LINE__, "fetch configuration Successful"); },
                           [](const std::string&) {
                               qvs::log(kTag, kFile, "fetch", __LINE__, "fetch configuration Failed");
                           });
    return get(key);
}

void Configuration::ConfigurationImpl::fetch(const std::string& key, const Configuration::OnValue& onValue, const Configuration::OnError& onError) {
    // Failures thrown while the request is being set up are posted to onError, so the caller gets
    // them the same way as a failed answer and needs no try block for these two types.
    try {
        if (!isFresh()) {
            fetchConfiguration(
                [this, key, onValue] {
                    qvs::log(kTag, kFile, "fetch", __LINE__, "fetch configuration Successful");
                    // Read only after onAnswer has swapped the new table in. The value is copied
                    // into the job, so the callback runs without mutex_ and later table changes do
                    // not affect it.
                    const std::string value = get(key);
                    post([onValue, key, value] { onValue(key, value); });
                },
                onError);
        } else {
            const std::string value = get(key);
            post([onValue, key, value] { onValue(key, value); });
        }
    } catch (const Exception& e) {
        const std::string text = e.what();
        post([onError, text] { onError(text); });
    } catch (const util::JSON::JSONException& e) {
        const std::string text = e.what();
        post([onError, text] { onError(text); });
    }
}

void Configuration::ConfigurationImpl::fetchConfiguration(const Configuration::OnSuccess& onSuccess, const Configuration::OnError& onError) {
    ServiceRequest request("configuration", "1.0", "sessions/my", false);
    httpGet(
        identity_, request,
        [this, onSuccess, onError](const net::HttpResponse&& response) { onAnswer(response, onSuccess, onError); },
        [this, onError](const net::HttpError&& error) {
            qvs::log(kTag, kFile, "fetchConfiguration", __LINE__, "fetch configuration FailureCallback");
            const std::string message = error.message;
            post([onError, message] { onError(message); });
        },
        false);
}

void Configuration::ConfigurationImpl::onAnswer(const net::HttpResponse& response, const Configuration::OnSuccess& onSuccess,
                                                const Configuration::OnError& onError) {
    // Empty means success. The text is collected under the lock and posted after it is released,
    // which keeps the callbacks out of the locked section.
    std::string failure;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        try {
            if (response.statusCode != 200) {
                failure = "Failed to fetch configuration: " + std::to_string(response.statusCode) + " " +
                          response.body;
            } else {
                // Converted whole before anything changes: a refused answer keeps table and cache.
                detail::ConfigurationTable table = detail::parseConfiguration(response.body);
                // The cache keeps the answer as text; one that is not UTF-8 is
                // refused whole, like text that is not JSON.
                util::JSON(response.body).checkText();
                // The order matters: lastUpdated_ is set last, so if storing the record throws,
                // the new values stay in use but the next fetch asks the service again.
                values_.swap(table);
                CloudRegistry().setValue(kCacheKey, response.body);
                lastUpdated_ = now();
            }
        } catch (const Exception& e) {
            failure = e.what();
        } catch (const util::JSON::JSONException& e) {
            failure = e.what();
        } catch (...) {
            failure = "Unable to parse configuration response";
        }
    }
    if (failure.empty())
        post(onSuccess);
    else
        post([onError, failure] { onError(failure); });
}

// Leaves lastUpdated_ alone on purpose of the fetch path: cached values are available through get
// at once, while the next fetch still requests current ones.
void Configuration::ConfigurationImpl::loadCached() {
    try {
        const std::string text = CloudRegistry().getValue(kCacheKey);
        // Parsed before the lock is taken, so readers are not held up by the registry or the
        // parser.
        detail::ConfigurationTable table = detail::parseConfiguration(text);
        std::lock_guard<std::recursive_mutex> g(mutex_);
        values_.swap(table);
    } catch (const std::exception&) {
        // No entry, bad text or an unsupported type: the table stays.
    }
}

void Configuration::ConfigurationImpl::update(const util::JSON& configuration) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // A wrong type or an unsupported member throws to the caller here, before the table or the
    // time has changed. Only failures of the cache write further down are swallowed.
    configuration.checkType(util::JSON::Type::Object);
    detail::ConfigurationTable table = detail::convertConfiguration(configuration);
    values_.swap(table);
    // Set before the cache is written, so the table counts as fresh even when that write fails.
    lastUpdated_ = now();
    try {
        // Wrapped in "config" because loadCached reads the record with the same parser as a
        // fetched body: {"a":true} is stored as {"config":{"a":true}}.
        util::JSON record(util::JSON::Type::Object);
        record["config"] = configuration;
        CloudRegistry().setValue(kCacheKey, record.toString(false));
        lastUpdated_ = now();
    } catch (const std::exception&) {
        // The table holds; only the cache is behind.
    }
}

}  // namespace qvs
