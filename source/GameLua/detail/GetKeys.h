// A table walk that collects the string keys of the top-level entries whose
// values are tables, in the table's iteration order.
#pragma once

#include <string>
#include <vector>

#include <lua/LuaTableVisitor.h>

namespace gamelua {
namespace detail {

class GetKeys : public lua::LuaTableVisitor {
public:
    std::vector<std::string> keys;
    int depth = 0;  // nesting of the table being walked; 0 is the top level

    void visitString(const char*, const char*) override {}
    void visitNumber(const char*, double) override {}
    void visitBoolean(const char*, bool) override {}
    void visitNil(const char*) override {}
    void visitString(int, const char*) override {}
    void visitNumber(int, double) override {}
    void visitBoolean(int, bool) override {}
    void visitNil(int) override {}
    void beginTable(const char* key) override {
        if (key && depth == 0) keys.emplace_back(key);
        ++depth;
    }
    void endTable() override { --depth; }
    void beginVisit() override {}
    void endVisit() override {}
};

}  // namespace detail
}  // namespace gamelua
