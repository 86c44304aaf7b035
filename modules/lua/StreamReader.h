// The lua_Reader that feeds a chunk to lua_load from an io::InputStream, in
// blocks of up to BUFFER_SIZE bytes.
#pragma once

#include <cstddef>
#include <exception>

#include <lua.h>

namespace io {
class InputStream;
}

namespace lua {

struct StreamReaderData {
    static constexpr size_t BUFFER_SIZE = 2048;
    char* buffer;             // BUFFER_SIZE bytes, owned by the caller
    io::InputStream* stream;  // not owned
    // A failure of the stream: the reader ends the chunk and keeps the exception
    // here for the caller of lua_load to rethrow (it must not cross the parser).
    std::exception_ptr error;
};

// data is a StreamReaderData*. Reports the byte count the stream's read
// returned; 0 ends the chunk.
const char* streamReader(lua_State* L, void* data, size_t* size);

}  // namespace lua
