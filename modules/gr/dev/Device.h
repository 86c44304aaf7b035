// Immediate drawing device of a rendering context: the base the back end's device
// derives from; the context holds it by reference.
#pragma once

#include <lang/Object.h>

namespace gr {
namespace dev {

class Device : public lang::Object {
public:
    ~Device() override = default;
};

}  // namespace dev
}  // namespace gr
