// Binding functions of a library opened at run time (dlopen): looks a symbol up
// and stores it as the function pointer type of its slot.
#pragma once

#include <dlfcn.h>

namespace lang {

// Stores the symbol name of library in slot (null when missing); true when found.
template <class F>
bool bindSymbol(void* library, const char* name, F& slot) {
    void* symbol = dlsym(library, name);
    slot = reinterpret_cast<F>(symbol);
    return symbol != nullptr;
}

}  // namespace lang
