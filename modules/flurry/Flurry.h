// The engine's thin wrapper around the analytics service's SDK: construction
// starts the SDK session with the application key; events pass on unchanged, with
// no queue and no retries. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <lang/Object.h>

namespace flurry {

class Flurry : public lang::Object {
public:
    class Impl;

    // apiKey: the service's application key; never logged.
    explicit Flurry(const std::string& apiKey);
    ~Flurry() override;

    // Does nothing more: the constructor started the session.
    void startSession();
    // An event without parameters is logged with an empty dictionary.
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params);

private:
    std::unique_ptr<Impl> impl_;
    std::string apiKey_;
    std::map<std::string, std::string> parameters_;
};

}  // namespace flurry
