// The process-wide identifier table: handles given out from 1 upwards, never
// reused; the index hashes names with MurmurHash3 (seed 4).
#include <lang/Identifier.h>

#include <lang/Exception.h>
#include <lang/MurmurHash3.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace lang {
namespace {

struct NameHash {
    size_t operator()(std::string_view s) const noexcept {
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        return murmurHash3(p, p + s.size(), 4);
    }
};

struct Table {
    // Next handle to give out. names[h] is written before next passes h, so a
    // reader that sees h < next (acquire) sees the finished text.
    std::atomic<uint64_t> next{1};
    std::string names[Identifier::CAPACITY];
    // Keys view the characters held in names.
    std::unordered_map<std::string_view, uint16_t, NameHash> index;
    // Interning is rare (static initialisers, object creation); the lock keeps a
    // worker that creates a named object from corrupting the index.
    std::mutex lock;

    Table() {
        names[0] = "<na>";
        index.max_load_factor(1.0f);
    }
};

// Never destroyed: identifiers keep pointers into it, and static objects of other
// modules may print theirs during exit.
Table& table() {
    static Table* t = new Table;
    return *t;
}

const std::string& outOfRange() {
    static const std::string* s = new std::string("<identifier handle out of range>");
    return *s;
}

}  // namespace

Identifier::Identifier() noexcept : handle_(0), text_("<na>") {}

Identifier::Identifier(const char* name)
    : handle_(name ? intern(name) : 0), text_(Identifier::name(handle_).c_str()) {}

Identifier::Identifier(const std::string& name)
    : handle_(intern(name)), text_(Identifier::name(handle_).c_str()) {}

uint16_t Identifier::intern(const std::string& text) {
    if (text.empty()) return 0;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.index.find(text);
    if (it != t.index.end() && it->second != 0) return it->second;
    const uint64_t h = t.next.load(std::memory_order_relaxed);
    if (h >= CAPACITY)
        throw Exception(Format("Identifier table full ({0} names), cannot intern \"{1}\"",
                               static_cast<double>(CAPACITY - 1), text));
    t.names[h] = text;
    t.index[std::string_view(t.names[h])] = static_cast<uint16_t>(h);
    t.next.store(h + 1, std::memory_order_release);
    return static_cast<uint16_t>(h);
}

const std::string& Identifier::name(uint16_t handle) {
    Table& t = table();
    if (handle < t.next.load(std::memory_order_acquire)) return t.names[handle];
    return outOfRange();
}

}  // namespace lang
