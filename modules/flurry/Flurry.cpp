// The wrapper and its SDK side.
#include <flurry/Flurry.h>

#include <analyticssdk/AnalyticsSdk.h>

namespace flurry {

class Flurry::Impl {
public:
    explicit Impl(const std::string& apiKey) {
        platform::AnalyticsSdk::setSessionReportsOnPauseEnabled(true);
        platform::AnalyticsSdk::startSession(apiKey);
    }

    // Repeated Flurry::startSession() calls end here, so they never open a second session or send
    // the key again.
    void start(const std::string&) {}

    void logEvent(const std::string& name, const std::map<std::string, std::string>& params) {
        std::map<std::string, std::string> dictionary;
        // Map keys are unique, so every entry survives the copy, including those with empty
        // values.
        for (const auto& p : params) dictionary[p.first] = p.second;
        platform::AnalyticsSdk::logEvent(name, dictionary);
    }
};

Flurry::Flurry(const std::string& apiKey) : impl_(new Impl(apiKey)), apiKey_(apiKey) {}

// Defined here because unique_ptr needs the complete Impl to delete it; the header only declares
// that class.
Flurry::~Flurry() = default;

void Flurry::startSession() { impl_->start(apiKey_); }

void Flurry::logEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    impl_->logEvent(name, params);
}

}  // namespace flurry
