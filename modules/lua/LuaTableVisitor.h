// Receiver of lua::LuaTable::accept: one call per field, string keys (and
// negative indexes, with a null key) through the named operations, indexes of
// 0 and more through the index operations, nested tables bracketed.
#pragma once

namespace lua {

class LuaTableVisitor {
public:
    virtual ~LuaTableVisitor() = default;

    virtual void visitString(const char* key, const char* value) = 0;
    virtual void visitNumber(const char* key, double value) = 0;
    virtual void visitBoolean(const char* key, bool value) = 0;
    virtual void visitNil(const char* key) = 0;
    virtual void visitString(int index, const char* value) = 0;
    virtual void visitNumber(int index, double value) = 0;
    virtual void visitBoolean(int index, bool value) = 0;
    virtual void visitNil(int index) = 0;
    // key is null for a table stored under a number key.
    virtual void beginTable(const char* key) = 0;
    virtual void endTable() = 0;
    virtual void beginVisit() = 0;
    virtual void endVisit() = 0;
};

}  // namespace lua
