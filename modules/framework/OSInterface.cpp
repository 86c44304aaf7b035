/*
 * Gives implementations an argument vector that is already null-terminated.
 */
#include <framework/OSInterface.h>

namespace framework {

OSInterface::OSInterface() : argv_(1, nullptr) {}

OSInterface::~OSInterface() = default;

}  // namespace framework
