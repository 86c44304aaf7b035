// The four adapters, compiled once here.
#include <io/FileSystemAdapter.h>

#include <string>

namespace io {

namespace detail {

void throwNotSupported(const char* operation) {
    throw lang::Exception((std::string(operation) + " not supported").c_str());
}

}  // namespace detail

template class FileSystemAdapter<BasicFileSystem>;
template class FileSystemAdapter<AppDataFileSystem>;
template class FileSystemAdapter<BundleFileSystem>;
template class FileSystemAdapter<CacheFileSystem>;

}  // namespace io
