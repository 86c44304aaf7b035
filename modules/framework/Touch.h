// A finger on the screen as the host reports it: the platform's touch object. One
// object stands for one finger from touch-down to lift-off (its address is the
// touch's identity); the host owns it and keeps it alive at least until the
// touch's ended or cancelled callback has returned.
#pragma once

#include <ui/View.h>

namespace framework {

struct Touch {
    platform::View* view = nullptr;  // the view the finger went down in; not owned
    double x = 0.0;                  // location in that view, in points
    double y = 0.0;
};

}  // namespace framework
