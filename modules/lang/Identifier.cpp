// The process-wide identifier table: handles given out from 1 upwards, never
// reused; the index hashes names with MurmurHash3 (seed 4).
#include <lang/Identifier.h>

#include <lang/Exception.h>
#include <lang/MurmurHash3.h>

#include <atomic>
#include <memory>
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

// The texts of handles, in blocks made as handles reach them: a program interns a
// few hundred names, and a table of every possible one would be a megabyte of
// empty strings touched at start-up. Blocks never move, so a text's address is
// fixed for the life of the process.
constexpr uint32_t BLOCK = 256;
constexpr uint32_t BLOCKS = Identifier::CAPACITY / BLOCK;
static_assert(Identifier::CAPACITY % BLOCK == 0, "whole blocks");

struct Table {
    // Next handle to give out. The text of h (and its block) is written before
    // next passes h, so a reader that sees h < next (acquire) sees the finished text.
    std::atomic<uint64_t> next{1};
    // Written under the lock before next publishes their handles.
    std::atomic<std::string*> blocks[BLOCKS] = {};
    // Keys view the characters held in the blocks.
    std::unordered_map<std::string_view, uint16_t, NameHash> index;
    // Interning is rare (static initialisers, object creation); the lock keeps a
    // worker that creates a named object from corrupting the index.
    std::mutex lock;

    Table() {
        slot(0) = "<na>";
        index.max_load_factor(1.0f);
    }

    // The text of handle h; with the lock held its block is made when missing.
    std::string& slot(uint64_t h) {
        std::atomic<std::string*>& block = blocks[h / BLOCK];
        std::string* texts = block.load(std::memory_order_relaxed);
        if (!texts) {
            texts = new std::string[BLOCK];
            block.store(texts, std::memory_order_relaxed);
        }
        return texts[h % BLOCK];
    }

    // The text of a published handle (h < next, read with acquire).
    const std::string& text(uint64_t h) const {
        return blocks[h / BLOCK].load(std::memory_order_relaxed)[h % BLOCK];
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
    std::string& slot = t.slot(h);
    slot = text;
    t.index[std::string_view(slot)] = static_cast<uint16_t>(h);
    t.next.store(h + 1, std::memory_order_release);
    return static_cast<uint16_t>(h);
}

const std::string& Identifier::name(uint16_t handle) {
    Table& t = table();
    if (handle < t.next.load(std::memory_order_acquire)) return t.text(handle);
    return outOfRange();
}

}  // namespace lang
