// Nothing to drain on Linux.
#include <lang/AutoreleasePool.h>

namespace lang {

AutoreleasePool::~AutoreleasePool() = default;

}  // namespace lang
