// Opens URLs with the system and tells whether another application is installed;
// owns the e-mail composer.
#pragma once

#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/EmailerSender.h>

namespace pf {

class Launcher : public lang::Object {
public:
    Launcher();
    ~Launcher() override;

    // url: UTF-8. The system's answer (platform::UrlLauncher::openURL).
    bool openURL(const std::string& url);
    // Whether scheme + ("-" + suffix when suffix is not empty) + "://open" can be opened.
    bool canOpenApplication(const std::string& scheme, const std::string& suffix);

    EmailerSender* emailer() const { return emailer_.get(); }

private:
    lang::Ptr<EmailerSender> emailer_;
};

}  // namespace pf
