// Offers a file system of static operations (io::BasicFileSystem and the rooted
// ones) as an io::FileSystem object. Each operation calls T's static operation of
// the same name; one that T lacks throws lang::Exception "<name> not supported".
// Instantiated once per file system in FileSystemAdapter.cpp.
#pragma once

#include <type_traits>
#include <utility>

#include <io/AppDataFileSystem.h>
#include <io/BasicFileSystem.h>
#include <io/BundleFileSystem.h>
#include <io/CacheFileSystem.h>
#include <io/FileSystem.h>
#include <lang/Exception.h>

namespace io {

namespace detail {

// Has_<op><T>: whether T has a static op callable with the given arguments.
#define PLUMORA_IO_HAS_OP(op, ...)                                                                  \
    template <class T, class = void>                                                                \
    struct Has_##op : std::false_type {};                                                           \
    template <class T>                                                                              \
    struct Has_##op<T, std::void_t<decltype(T::op(__VA_ARGS__))>> : std::true_type {};

// Each probe asks whether the call compiles with sample arguments; decltype never runs it, so only
// the argument types count, not the values true or 3. A static operation whose parameters no
// longer accept these types is reported as absent: the adapter still compiles and the call throws
// at run time. An operation taking a non-const std::string& is also missed, because a temporary
// cannot bind to it. Keep these lists in step with the signatures in FileSystem.
PLUMORA_IO_HAS_OP(openInputStream, std::string())
PLUMORA_IO_HAS_OP(createOutputStream, std::string(), true)
PLUMORA_IO_HAS_OP(openMemoryMappedFile, std::string())
PLUMORA_IO_HAS_OP(exists, std::string())
PLUMORA_IO_HAS_OP(getSize, std::string())
PLUMORA_IO_HAS_OP(getCreationTime, std::string())
PLUMORA_IO_HAS_OP(getLastAccessTime, std::string())
PLUMORA_IO_HAS_OP(getLastModifiedTime, std::string())
PLUMORA_IO_HAS_OP(touch, std::string())
PLUMORA_IO_HAS_OP(copy, std::string(), std::string(), true)
PLUMORA_IO_HAS_OP(move, std::string(), std::string(), true)
PLUMORA_IO_HAS_OP(rename, std::string(), std::string())
PLUMORA_IO_HAS_OP(remove, std::string())
PLUMORA_IO_HAS_OP(isFile, std::string())
PLUMORA_IO_HAS_OP(isDirectory, std::string())
PLUMORA_IO_HAS_OP(createDirectory, std::string(), true)
PLUMORA_IO_HAS_OP(enumerate, std::string(), std::string(), 3, true)
#undef PLUMORA_IO_HAS_OP

[[noreturn]] void throwNotSupported(const char* operation);

}  // namespace detail

// Calls T::op(args...) when T has it, else throws "<op> not supported".
#define PLUMORA_IO_FORWARD(op, ...)                              \
    if constexpr (detail::Has_##op<T>::value) {                  \
        return T::op(__VA_ARGS__);                               \
    } else {                                                     \
        detail::throwNotSupported(#op);                          \
    }

// The adapter has no data of its own, so two instances for the same T behave alike and share
// whatever state T's static operations use. The forwarding macro relies on the template parameter
// being called T. Because its condition depends on T, the branch not taken is never instantiated,
// and a T without the operation still compiles.
template <class T>
class FileSystemAdapter : public FileSystem {
public:
    // The body needs no return after the macro: one branch returns T's result and the other calls
    // a [[noreturn]] function. T's result must convert to the return type declared here, otherwise
    // instantiation fails rather than falling back to "not supported".
    lang::Ptr<InputStream> openInputStream(const std::string& path) override {
        PLUMORA_IO_FORWARD(openInputStream, path)
    }
    lang::Ptr<OutputStream> createOutputStream(const std::string& path, bool createParents) override {
        PLUMORA_IO_FORWARD(createOutputStream, path, createParents)
    }
    lang::Ptr<MemoryMappedFile> openMemoryMappedFile(const std::string& path) override {
        PLUMORA_IO_FORWARD(openMemoryMappedFile, path)
    }
    bool exists(const std::string& path) override { PLUMORA_IO_FORWARD(exists, path) }
    int64_t getSize(const std::string& path) override { PLUMORA_IO_FORWARD(getSize, path) }
    int64_t getCreationTime(const std::string& path) override { PLUMORA_IO_FORWARD(getCreationTime, path) }
    int64_t getLastAccessTime(const std::string& path) override { PLUMORA_IO_FORWARD(getLastAccessTime, path) }
    int64_t getLastModifiedTime(const std::string& path) override { PLUMORA_IO_FORWARD(getLastModifiedTime, path) }
    // For the void operations, the macro's return statement is valid only if T's operation returns
    // void as well; one returning a value would not compile here.
    void touch(const std::string& path) override { PLUMORA_IO_FORWARD(touch, path) }
    void copy(const std::string& from, const std::string& to, bool createParents) override {
        PLUMORA_IO_FORWARD(copy, from, to, createParents)
    }
    void move(const std::string& from, const std::string& to, bool flag) override {
        PLUMORA_IO_FORWARD(move, from, to, flag)
    }
    void rename(const std::string& from, const std::string& to) override { PLUMORA_IO_FORWARD(rename, from, to) }
    void remove(const std::string& path) override { PLUMORA_IO_FORWARD(remove, path) }
    bool isFile(const std::string& path) override { PLUMORA_IO_FORWARD(isFile, path) }
    bool isDirectory(const std::string& path) override { PLUMORA_IO_FORWARD(isDirectory, path) }
    void createDirectory(const std::string& path, bool recursive) override {
        PLUMORA_IO_FORWARD(createDirectory, path, recursive)
    }
    std::vector<DirEntry> enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                    bool recursive) override {
        PLUMORA_IO_FORWARD(enumerate, dir, pattern, typeMask, recursive)
    }
};

#undef PLUMORA_IO_FORWARD

// These declarations stop other source files from instantiating the adapters' members again. Each
// needs its matching definition in FileSystemAdapter.cpp: a line added only here leaves the linker
// without the members.
extern template class FileSystemAdapter<BasicFileSystem>;
extern template class FileSystemAdapter<AppDataFileSystem>;
extern template class FileSystemAdapter<BundleFileSystem>;
extern template class FileSystemAdapter<CacheFileSystem>;

}  // namespace io
