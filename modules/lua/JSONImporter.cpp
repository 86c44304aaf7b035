// JSON values into Lua tables.
#include <lua/JSONImporter.h>

namespace lua {

JSONImporter::~JSONImporter() = default;

// Stores into the innermost open container, by key for an object or by position for an array. A
// null also advances the position: [10, null, 30] fills 1 and 3. With nothing open, a top-level
// scalar is dropped.
template <class V>
void JSONImporter::place(const std::string& key, const V& value) {
    if (stack_.empty()) return;
    Entry& top = stack_.back();
    if (top.nextIndex < 0) {
        top.table.set(StringRef(key), value);
    } else {
        top.table.set(top.nextIndex, value);
        ++top.nextIndex;
    }
}

// A null: removes the key, or leaves a hole in the array.
void JSONImporter::visit(const std::string& key) { place(key, nullptr); }

void JSONImporter::visit(const std::string& key, bool value) { place(key, value); }

// Integers also take this path, through their double value; the int64_t is ignored.
void JSONImporter::visit(const std::string& key, int64_t, double doubleValue) {
    place(key, static_cast<float>(doubleValue));
}

void JSONImporter::visit(const std::string& key, const std::string& value) { place(key, StringRef(value)); }

void JSONImporter::begin(const std::string& key) {
    if (stack_.empty()) {
        stack_.push_back(Entry{*root_, -1});
        return;
    }
    LuaTable table(stack_.back().table.getState());
    // Attached to the parent before it is filled, which also advances an array parent's position,
    // so ending a container only has to pop the stack.
    place(key, table);
    stack_.push_back(Entry{std::move(table), -1});
}

void JSONImporter::beginObject(const std::string& key) { begin(key); }

void JSONImporter::beginArray(const std::string& key) {
    begin(key);
    stack_.back().nextIndex = 1;
}

void JSONImporter::endObject() {
    if (!stack_.empty()) stack_.pop_back();
}

void JSONImporter::endArray() {
    if (!stack_.empty()) stack_.pop_back();
}

}  // namespace lua
