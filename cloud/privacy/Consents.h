// The player's consent documents (the terms of service among them): read in the
// player's language and answered one at a time. Requests leave from the
// service's worker thread "Consents"; every result reaches the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvs {

class IdentitySessionBase;

class Consents {
public:
    // The texts of the wire: NOT_ANSWERED stands for every text it does not know.
    enum Answer { NOT_ANSWERED = 0, OBSOLETE = 1, YES = 2, NO = 3 };

    // Code 0 always means that the request did not complete.
    enum ErrorCode { REQUEST_FAILED = 0, BAD_REQUEST = 1, INVALID_RESPONSE = 2 };

    struct Section {
        std::string id;
        std::string text;
        std::string locale;
        std::string url;
    };

    struct Consent {
        std::string consentId;
        std::string version;
        Answer answer = NOT_ANSWERED;
        std::vector<Section> sections;
        std::map<std::string, std::string> properties;
        std::vector<std::string> grants;
        int64_t modified = 0;  // seconds since 1970
    };

    using OnConsents = std::function<void(const std::vector<Consent>&)>;
    using OnError = std::function<void(ErrorCode, const std::string&)>;

    explicit Consents(std::shared_ptr<IdentitySessionBase> identity);
    // Callbacks not yet run never run; answers still in flight are abandoned.
    virtual ~Consents();
    Consents(const Consents&) = delete;
    Consents& operator=(const Consents&) = delete;

    // locale "" takes the device's language; "_" is sent as "-". Exactly one
    // callback runs later on the main thread unless this service goes first.
    void getConsents(const std::string& locale, const OnConsents& onSuccess, const OnError& onError);
    void updateAnswer(const std::string& consentId, const std::string& version, Answer answer,
                      const std::function<void()>& onSuccess, const OnError& onError);

    // "NOT_ANSWERED", "OBSOLETE", "YES", "NO"; "UNKNOWN" outside 0..3.
    static const char* answerText(int answer);
    // The answer a wire text stands for (whole, case-sensitive).
    static Answer answerFromText(const std::string& text);
    // The strict reading of a status-200 answer body: throws std::exception
    // (util::JSON's errors) on anything it cannot read; never a partial list.
    static std::vector<Consent> parseConsents(const std::string& body);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
