// The rate-this-app module's own alert: third button yes, second no, others later.
#pragma once

#include <pf/AlertBoxListener.h>

namespace apprater {

class AppraterAlertBoxListener : public pf::AlertBoxListener {
public:
    void onAlertBoxButtonClicked(pf::AlertBox* dialog, int result) override;
};

}  // namespace apprater
