// When the rate-this-app prompt may appear: the store id and the day and use
// thresholds of the first prompt and of the prompts after "later".
#pragma once

#include <string>

namespace apprater {

struct Config {
    std::string appId;                   // the store's numeric application id
    double daysUntilPrompt = 3.0;        // days since the first counted check
    double daysUntilRepeatPrompt = 7.0;  // days since a "later"
    int usesUntilPrompt = 5;             // counted checks before the first prompt
    int usesUntilRepeatPrompt = 10;      // counted checks after a "later"
    int skipProductPage = 0;             // non-zero: open the store URL only
};

}  // namespace apprater
