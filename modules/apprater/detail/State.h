// The module's process-wide state.
#pragma once

#include <functional>
#include <string>

#include <apprater/AppraterAlertBoxListener.h>
#include <apprater/AppraterLaunchStoreListener.h>
#include <apprater/Config.h>
#include <lang/Ptr.h>
#include <pf/AlertBox.h>

namespace apprater {
namespace detail {

struct State {
    Config config;
    bool promptShowing = false;
    std::string reason;
    lang::Ptr<pf::AlertBox> alertBox{new pf::AlertBox()};
    AppraterAlertBoxListener alertListener;
    std::function<void()> storeOpener;
    std::function<void(int)> storeResult;
    std::function<void(int)> alertAnswer;
    AppraterLaunchStoreListener storeListener;
};

State& state();
// The wall clock in whole seconds.
double now();

}  // namespace detail
}  // namespace apprater
