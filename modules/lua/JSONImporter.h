// Copies a parsed JSON value into a Lua table: the value walks itself
// (util::JSON::accept) and the importer fills the root table. Objects become
// fields, arrays become 1..n (a null element leaves a hole), and a null under a
// key removes that key. A top-level scalar leaves the root unchanged.
#pragma once

#include <deque>
#include <string>

#include <lua/LuaTable.h>
#include <util/detail/JsonVisitor.h>

namespace lua {

class JSONImporter : public util::detail::JsonVisitor {
public:
    struct Entry {
        LuaTable table;
        int nextIndex;  // -1 for an object, else the next array position (from 1)
    };

    // root is held by address and must outlive the importer's use.
    explicit JSONImporter(LuaTable& root) : root_(&root) {}
    ~JSONImporter() override;

    void visit(const std::string& key) override;
    void visit(const std::string& key, bool value) override;
    void visit(const std::string& key, int64_t intValue, double doubleValue) override;
    void visit(const std::string& key, const std::string& value) override;
    void beginObject(const std::string& key) override;
    void endObject() override;
    void beginArray(const std::string& key) override;
    void endArray() override;

private:
    template <class V>
    void place(const std::string& key, const V& value);
    void begin(const std::string& key);

    std::deque<Entry> stack_;
    LuaTable* root_;
};

}  // namespace lua
