// Reads what a stream reports as available into one string.
#pragma once

#include <string>

#include <io/InputStream.h>

namespace io {

// Asks available(); 0 gives "" without a read. Otherwise one read into a string of
// that many NUL characters. The read's count is not used: a short read leaves NUL
// characters at the end.
std::string readAllText(InputStream* in);

}  // namespace io
