// Fuzz target (structure-aware): the bytes decode into a program of calls of the
// scripts' "res" object (loading, drawing, measuring and releasing sprite
// sheets, composite sets, fonts, text groups and locales; its sound and URL
// methods stay out: they start audio devices and browsers) and of a dynamic
// asset handler (selector, requirements, loads, queued and delayed releases),
// with arguments of every kind, over a bundle holding sheet and composite files.
// Each input gets a new resource object and handler on the process's Lua state.
// Only engine exceptions may come out: no sanitizer report, no hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <GameLua/DynamicHandler.h>
#include <game/LuaResources.h>
#include <game/test/RecordingContext.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include "bare_game_fuzz_common.h"
#include "temporary_root.h"

namespace {

// The position in this table is what an input selects, so inserting or reordering names changes
// the calls that existing inputs decode to.
const char* const RES_METHODS[] = {
    "setPath", "createSpriteSheet", "createCompoSpriteSet", "createBitmapFont", "createSystemFont",
    "createSystemFontWithStroke", "createTextGroupSet", "captureSprite", "releaseSpriteSheet",
    "releaseCompoSpriteSet", "releaseFont", "releaseTextGroupSet", "loadLocale", "useLocale", "useFont",
    "drawSprite", "drawCompoSprite", "drawString", "setClipRect", "getClipRect", "getString", "getSpriteBounds",
    "getSpritePivot", "getCompoSpriteBounds", "getCompoSpriteData", "getCompoSpriteEntry", "setCompoSpriteEntry",
    "getStringWidth", "getFontMaxAscending", "getFontMaxDescending", "getFontLeading", "getFontTracking",
    "getFontHeight", "getLocale", "getAvailableSystemFonts"};
const char* const HANDLER_METHODS[] = {"addreq",       "load",    "queueload", "loadqueued",
                                       "release",      "delayrelease", "reload", "printloaded"};

// Turns input choices into fragments of Lua source. The methods return text to paste into a
// program, not values, so strings carry their own quotes.
class Bytes : public gamefuzz::Choices {
public:
    using Choices::Choices;
    std::string number() {
        // The divisions are evaluated by Lua: 0/0 gives NaN, 1/0 and -1/0 the two infinities.
        static const char* const ODD[] = {"0", "1", "-1", "0.5", "2", "10", "255", "1e30", "-1e30", "0/0",
                                          "1/0", "-1/0", "64", "1e9", "-7.25", "3", "24", "65536"};
        return Choices::number(ODD);
    }
    std::string text() {
        // The first three names match files that the target copies into its bundle; 'absent.dat'
        // has no such copy, and '../x.dat' points out of its folder.
        static const char* const TEXTS[] = {"'a.dat'", "'b.dat'", "'compo.dat'", "'absent.dat'", "'a'", "'b'",
                                            "'spr'", "'hero'", "'DejaVuSans'", "'en'", "'de'", "''", "'TOP'",
                                            "'LEFT'", "'BOTTOM'", "'HCENTER'", "'../x.dat'", "'images'"};
        return TEXTS[next() % (sizeof TEXTS / sizeof *TEXTS)];
    }
    std::string names() {
        std::string out = "{";
        // Zero to three entries, a number when the choice is a multiple of 5. Lua accepts the
        // comma left after the last entry.
        for (unsigned i = 0, n = next() % 4; i < n; ++i) out += gamefuzz::cat({(next() % 5 ? text() : number()), ", "});
        return out + "}";
    }
    std::string value(int depth = 0) {
        switch (next() % 8) {
            case 0: case 1: return number();
            case 2: case 3: return text();
            case 4: return next() % 2 ? "true" : "false";
            case 5: return "nil";
            case 6: return names();
            default:
                // Nesting stops here: tables at depth 0 and 1 have two nested values each, and a
                // table chosen at depth 2 is just {}.
                if (depth > 1) return "{}";
                // The braced list fixes the order of the choices from left to right; operands
                // joined with + could be evaluated in another order and decode the same input
                // differently.
                return gamefuzz::cat({"{x = ", number(), ", y = ", value(depth + 1), ", scaleX = ", number(),
                                      ", angle = ", number(), ", [1] = ", value(depth + 1), "}"});
        }
    }
    std::string requirements() {
        std::string out = "{";
        // At most two entries, keyed R0 to R2, the same names call() passes to the handler. Both
        // may draw the same key, which leaves one field.
        for (unsigned i = 0, n = next() % 3; i < n; ++i)
            out += gamefuzz::cat(
                {"R", std::to_string(next() % 3), " = {sheets = ", names(), ", compos = ", names(), "}, "});
        return out + "}";
    }
};

std::string call(Bytes& in) {
    // One choice gives both the object and the method: 23 % 4 is 3, so the handler, and 23 / 4 is
    // 5, delayrelease; 20 % 4 is 0, so res, with index 5, createSystemFontWithStroke.
    const unsigned pick = in.next();
    if (pick % 4 == 3) {
        const char* method = HANDLER_METHODS[(pick / 4) % (sizeof HANDLER_METHODS / sizeof *HANDLER_METHODS)];
        if (std::string(method) == "addreq") return "dh.addreq(" + in.requirements() + ")";
        // Two choices in three give a requirement name, so that loads and releases often meet an
        // entry added by addreq.
        const std::string arg = in.next() % 3 ? "'R" + std::to_string(in.next() % 3) + "'" : in.value();
        return std::string("dh.") + method + "(" + arg + ")";
    }
    std::string out = std::string("res.") + RES_METHODS[(pick / 4) % (sizeof RES_METHODS / sizeof *RES_METHODS)] + "(";
    // Zero to eight arguments, whatever the method takes, so missing, surplus and wrongly typed
    // ones all occur.
    for (unsigned i = 0, n = in.next() % 9; i < n; ++i) out += (i ? ", " : "") + in.value();
    return out + ")";
}

// Replaces the target's content; a source that cannot be opened leaves it empty, with no error
// reported.
void copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << in.rdbuf();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process; if no folder could be made, every input returns at once.
    static const bool ready = [] {
        const std::string root =
            fuzzroot::makeBundleAndAppData("res-dynamic-fuzz", {"images", "images/p", "images/q"});
        if (root.empty()) return false;
        // Sheet and composite files of the game toolkit's seeds, under two profiles.
        const std::string corpus = std::string(PLUMORA_SOURCE_DIR) + "/fuzz/corpus/";
        // The empty profile puts the files directly in images/.
        for (const char* profile : {"", "p/", "q/"}) {
            copy(corpus + "game_sheet_dat_fuzz/two-chunks", root + "images/" + profile + "a.dat");
            copy(corpus + "game_sheet_dat_fuzz/header-only", root + "images/" + profile + "b.dat");
            copy(corpus + "game_composite_dat_fuzz/vx4t-v1", root + "images/" + profile + "compo.dat");
        }
        return true;
    }();
    if (!ready) return 0;
    // Context and Lua state outlive the input, so whatever an input leaves in them has to be
    // cleared below.
    static lang::Ptr<gametest::RecordingContext> context(new gametest::RecordingContext());
    static lang::Ptr<lua::LuaState> state(new lua::LuaState());

    Bytes in(data, size);
    const std::string profile = in.next() % 2 ? "p" : "q";
    std::string program;
    // Each call has its own pcall, so an error ends that call and the next still runs. The limit
    // of 40 bounds the program's length.
    for (int i = 0; i < 40 && !in.done(); ++i) program += "pcall(function() " + call(in) + " end)\n";
    {
        lang::Ptr<game::LuaResources> res(new game::LuaResources(state.ptr(), context.ptr()));
        // Declared after res, whose resources it is given, so it is released first.
        lang::Ptr<DynamicHandler> handler(new DynamicHandler(state.ptr(), &res->getResources(), "images"));
        lua::LuaTable* globals = state->getGlobals();
        globals->set("dh", static_cast<const lua::LuaTable&>(*handler));
        const std::string code = "dh.setselector(function(name) return '" + profile + "' end)\n" + program;
        io::ByteArrayInputStream chunk(code.data(), code.size());
        try {
            state->execute(&chunk, "=fuzz", nullptr);
        } catch (const lang::Exception&) {
        }
        // The kept state must not hold on to this input's objects. This also runs after a caught
        // exception, while both are still alive.
        globals->set("dh", nullptr);
        globals->set("res", nullptr);
    }
    // Done after the block, so draws recorded while the objects are released go too, and the next
    // input starts with an empty list and a default draw state.
    context->draws->clear();
    context->setDrawState(gr::Context::DrawState());
    return 0;
}
