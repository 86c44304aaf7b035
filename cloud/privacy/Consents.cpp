/*
 * Turns the server's consent answer into Consent values and passes requests on to Impl. A body
 * goes through parseConsents to readConsent for each element, and from there to readSection.
 * Reading is strict for a consent's id, version and answer but lenient inside a section, so a poor
 * section leaves gaps while a poor consent makes the whole parse throw. The parsing functions keep
 * no state and need no Consents object.
 */
#include <privacy/Consents.h>

#include <privacy/detail/ConsentsImpl.h>

#include <util/JSON.h>

namespace qvs {

namespace {

Consents::Section readSection(const util::JSON& element) {
    Consents::Section s;
    // A section that is no object still takes its place in the list, with four empty strings.
    if (element.type() != util::JSON::Type::Object) return s;
    auto text = [&](const char* key) {
        const std::string* v = element.tryGetString(key);
        return v ? *v : std::string();
    };
    s.id = text("id");
    s.text = text("text");
    s.locale = text("locale");
    s.url = text("url");
    return s;
}

Consents::Consent readConsent(const util::JSON& element) {
    Consents::Consent c;
    c.consentId = element.getString("consentId");
    c.version = element.getString("version");
    c.answer = Consents::answerFromText(element.getString("answer"));
    const util::JSON* modified = element.tryGet("modified");
    // The wire carries milliseconds, and the division drops the rest: 1700000000999 becomes
    // 1700000000. A missing or non-numeric value leaves 0.
    if (modified && modified->type() == util::JSON::Type::Number) c.modified = modified->asNumber().intValue / 1000;
    const util::JSON& consent = element.at("consent");
    consent.checkType(util::JSON::Type::Object);
    const util::JSON::Array& sections = consent.getArray("sections");
    c.sections.reserve(sections.size());
    for (const util::JSON& s : sections) c.sections.push_back(readSection(s));
    if (const util::JSON::Object* properties = consent.tryGetObject("properties")) {
        for (const auto& member : *properties) {
            const util::JSON& v = member.second;
            // Values that are not strings are kept as their JSON text, so the boolean true becomes
            // "true" and no property is lost.
            c.properties[member.first] = v.type() == util::JSON::Type::String ? v.asString() : v.toString(false);
        }
    }
    if (const util::JSON::Array* grants = consent.tryGetArray("grants")) {
        c.grants.reserve(grants->size());
        for (const util::JSON& g : *grants) c.grants.push_back(g.asString());
    }
    return c;
}

}  // namespace

const char* Consents::answerText(int answer) {
    switch (answer) {
        case NOT_ANSWERED: return "NOT_ANSWERED";
        case OBSOLETE: return "OBSOLETE";
        case YES: return "YES";
        case NO: return "NO";
        default: return "UNKNOWN";
    }
}

// Not a full inverse of answerText: "UNKNOWN" comes back as NOT_ANSWERED, like an empty or
// differently cased text.
Consents::Answer Consents::answerFromText(const std::string& text) {
    if (text == "OBSOLETE") return OBSOLETE;
    if (text == "YES") return YES;
    if (text == "NO") return NO;
    return NOT_ANSWERED;
}

std::vector<Consents::Consent> Consents::parseConsents(const std::string& body) {
    const util::JSON answer = util::JSON::parse(body);
    const util::JSON::Array& consents = answer.getArray("consents");
    std::vector<Consent> list;
    list.reserve(consents.size());
    for (const util::JSON& element : consents) list.push_back(readConsent(element));
    return list;
}

Consents::Consents(std::shared_ptr<IdentitySessionBase> identity) : impl_(new Impl(std::move(identity))) {}

// Defaulted here and not in the header, because unique_ptr can delete Impl only where its type is
// complete.
Consents::~Consents() = default;

void Consents::getConsents(const std::string& locale, const OnConsents& onSuccess, const OnError& onError) {
    impl_->getConsents(locale, onSuccess, onError);
}

void Consents::updateAnswer(const std::string& consentId, const std::string& version, Answer answer,
                            const std::function<void()>& onSuccess, const OnError& onError) {
    impl_->updateAnswer(consentId, version, answer, onSuccess, onError);
}

}  // namespace qvs
