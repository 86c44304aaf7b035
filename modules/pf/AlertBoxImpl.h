// The platform side of pf::AlertBox: builds the system alert and keeps the
// delegate that maps its buttons to result codes.
#pragma once

#include <string>
#include <vector>

#include <lang/Ptr.h>
#include <pf/ZelAlertViewDelegate.h>

namespace pf {

class AlertBox;
class AlertBoxListener;

class AlertBoxImplBase {
public:
    std::vector<std::string> buttonTitles;  // used by the custom button set
};

class AlertBoxImpl : public AlertBoxImplBase {
public:
    virtual ~AlertBoxImpl();

    void show(const std::string& title, const std::string& message, int buttons, AlertBoxListener* listener,
              AlertBox* dialog);

    // The delegate, null until the first show with a listener.
    ZelAlertViewDelegate* delegate() const { return delegate_.get(); }

private:
    lang::Ptr<ZelAlertViewDelegate> delegate_;
};

}  // namespace pf
