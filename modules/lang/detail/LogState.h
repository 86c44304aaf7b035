// Inspection of the log dispatch state for tests of the lang module.
#pragma once

#include <cstddef>

namespace lang {
namespace log {
namespace detail {

// Size of the shared formatting buffer in bytes; 0 while no listener is registered.
size_t bufferSize();

}  // namespace detail
}  // namespace log
}  // namespace lang
