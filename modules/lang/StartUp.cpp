// The lang module needs no start-up work; the hook stays for the entry point.
#include <lang/StartUp.h>

namespace lang {

void startUp() {}

}  // namespace lang
