// loadDATFileToTable over fixture files: sprite sizes as stored, composite boxes
// from the parts' metadata (position, scale, mirroring, rotation, truncation),
// chunks skipped by their length, and failures that leave the field unchanged.
#include "GameLuaFixture.h"

#include <FixtureWriter.h>

namespace gameluatest {
namespace {

using gametest::Bytes;
using gametest::chunk;
using gametest::chunkFile;
using gametest::compChunk;
using gametest::sprtChunk;
using gametest::WxelPart;
using gametest::wxelCompChunk;

// Writes small chunk files, loads them through the Lua function loadDATFileToTable and compares
// the resulting table, flattened to one string, with the expected text. The target field starts as
// the string 'old', which tells a load that stored nothing from one that stored an empty table. A
// composite's size is that of the box around all its parts, and its pivot is the negated top left
// corner of that box. Cases within a test share the field, so a stored result stays until another
// load replaces it.
struct DatFile : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        // The entries differ so that errors show: off has a pivot away from its middle, which
        // makes mirroring visible, unit gives corners at fractions once it is scaled, and odd has
        // a text width, no height and a pivotY that is text but reads as a number.
        run("blockmetadata = {box = {width = 10, height = 20, pivotX = 5, pivotY = 5},\n"
            "                 off = {width = 10, height = 20, pivotX = 2, pivotY = 5},\n"
            "                 unit = {width = 1, height = 1, pivotX = 1, pivotY = 0},\n"
            "                 odd = {width = 'x', pivotY = '3'}}\n"
            "sizes = 'old'");
    }
    // Writes bytes as data/<name>, loads it into "sizes" and returns its entries
    // sorted as "name=width,height,pivotX,pivotY;" ("old" when unchanged).
    std::string load(const std::string& bytes, const std::string& name = "f.dat") {
        iotest::writeFile(dir / ("bundle/data/" + name), bytes);
        run("loadDATFileToTable('" + name + "', 'sizes')");
        // Lua visits table keys in no fixed order, so the names are sorted before they are joined.
        // A value that is not a table is dumped as it is, which is how 'old' shows through.
        run("if _G.type(sizes) ~= 'table' then dump = _G.tostring(sizes) else\n"
            "  local names = {}\n"
            "  for k in _G.pairs(sizes) do names[#names + 1] = k end\n"
            "  _G.table.sort(names)\n"
            "  local out = {}\n"
            "  for _, k in _G.ipairs(names) do local s = sizes[k]\n"
            "    out[#out + 1] = k .. '=' .. s.width .. ',' .. s.height .. ',' .. s.pivotX .. ',' .. s.pivotY .. ';'\n"
            "  end\n"
            "  dump = _G.table.concat(out)\n"
            "end");
        return text("dump");
    }
    static std::string wxel(const std::vector<WxelPart>& parts, const std::string& name = "c") {
        return chunkFile("WXEL", {wxelCompChunk({{name, parts}})});
    }
};

TEST_F(DatFile, SpritesKeepTheirStoredSizesAcrossUnknownChunks) {
    const std::string first = sprtChunk("sheet.png", {{"a", 1, 2, 30, 40, -3, 7}, {"b", 0, 0, 5, 6, 2, 3}});
    const std::string second = sprtChunk("other.png", {{"c", 9, 9, 1, 2, 0, 0}, {"a", 0, 0, 8, 8, 4, 4}});
    EXPECT_EQ(load(chunkFile("VX4T", {first})), "a=30,40,-3,7;b=5,6,2,3;");
    // The unknown chunk is skipped by its length; the later "a" wins.
    EXPECT_EQ(load(chunkFile("VX4T", {first, chunk("XTRA", "SPRT\x00\x00\x00\x01zz"), second})),
              "a=8,8,4,4;b=5,6,2,3;c=1,2,0,0;");
}

TEST_F(DatFile, CompositeBoxes) {
    struct Case {
        const char* what;
        std::string file;
        const char* expected;
    };
    // The two VX4T parts span x from -5 to 5 and 25 to 35, and y from -5 to 15 and -15 to 5. The
    // box is therefore 40 by 30 with its corner at (-5, -15), giving pivot (5, 15). The 90 degree
    // turn moves y from -5..15 to x from -15..5, hence 20 by 10 with pivot (15, 5). Scaling unit
    // by 0.5 puts its left edge at -0.5, which truncates to 0 and gives width 0, where rounding
    // down would give 1.
    const Case cases[] = {
        {"one VX4T part placed at (100, 50)", chunkFile("VX4T", {compChunk({{"c", {{"box", 100, 50}}, {}}})}),
         "c=10,20,-95,-45;"},
        {"two VX4T parts, version 2 extras dropped, then a sprite chunk",
         chunkFile("VX4T", {compChunk({{"c", {{"box", 0, 0}, {"box", 30, -10}}, {{"note", 1, 2}}}}, 2),
                            sprtChunk("s.png", {{"s", 0, 0, 1, 1, 0, 0}})}),
         "c=40,30,5,15;s=1,1,0,0;"},
        {"WXEL part turned 90 degrees swaps its extents about the pivot",
         wxel({{"box", "i", 0, 0, 1.f, 1.f, 90.f, false, false}}), "c=20,10,15,5;"},
        {"WXEL part unturned, pivot (2, 5)", wxel({{"off", "", 0, 0, 1.f, 1.f, 0.f, false, false}}),
         "c=10,20,2,5;"},
        {"WXEL part mirrored horizontally spans the mirrored interval",
         wxel({{"off", "", 0, 0, 1.f, 1.f, 0.f, true, false}}), "c=10,20,8,5;"},
        {"WXEL part mirrored vertically and scaled 2", wxel({{"off", "", 3, 0, 2.f, 2.f, 0.f, false, true}}),
         "c=20,40,1,30;"},
        {"corners truncate toward zero: -0.5 counts as 0", wxel({{"unit", "", 0, 0, 0.5f, 1.f, 0.f, false, false}}),
         "c=0,1,0,0;"},
        {"corners truncate toward zero: 1.9 counts as 1", wxel({{"unit", "", 1, 0, 1.9f, 1.f, 0.f, false, false}}),
         "c=1,1,0,0;"},
        {"metadata that are not numbers count as 0", wxel({{"odd", "", 4, 4, 1.f, 1.f, 0.f, false, false}}),
         "c=0,0,-4,-1;"},
        {"a composite without parts is empty", chunkFile("VX4T", {compChunk({{"none", {}, {}}})}), "none=0,0,0,0;"},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.file), c.expected) << c.what;
}

TEST_F(DatFile, ChunksOfUnsupportedVersionsAreSkippedByTheirLength) {
    const std::string sprites = sprtChunk("s.png", {{"s", 0, 0, 2, 3, 1, 1}});
    struct Case {
        const char* what;
        std::string file;
        const char* expected;
    };
    // Except for the composite-free chunk, the first chunk is one the loader cannot use or one
    // that ends early. In each case a readable chunk follows, and its entry appears only if the
    // loader resumed exactly at its start.
    const Case cases[] = {
        {"VX4T COMP version 3", chunkFile("VX4T", {compChunk({{"c", {{"box", 0, 0}}, {}}}, 3), sprites}), "s=2,3,1,1;"},
        {"VX4T SPRT version 2",
         chunkFile("VX4T", {sprtChunk("x.png", {{"x", 0, 0, 1, 1, 0, 0}}, 2), sprites}), "s=2,3,1,1;"},
        {"VX4T COMP without composites", chunkFile("VX4T", {compChunk({}), sprites}), "s=2,3,1,1;"},
        {"WXEL SPRT and COMP version 0",
         chunkFile("WXEL", {sprites, wxelCompChunk({{"z", {{"box", "", 0, 0, 1, 1, 0, false, false}}}}, 0),
                            wxelCompChunk({{"c", {{"box", "", 100, 50, 1, 1, 0, false, false}}}})}),
         "c=10,20,-95,-45;"},
        {"a body shorter than its length: the rest is skipped",
         chunkFile("VX4T", {chunk("SPRT", Bytes().i16(1).str("p").i16(0).raw("padding")), sprites}),
         "s=2,3,1,1;"},
        {"an empty chunk", chunkFile("VX4T", {chunk("COMP", ""), sprites}), "s=2,3,1,1;"},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.file), c.expected) << c.what;
}

TEST_F(DatFile, FailuresLeaveTheFieldUnchanged) {
    const std::string sprites = sprtChunk("s.png", {{"s", 0, 0, 2, 3, 1, 1}});
    const std::string valid = chunkFile("VX4T", {sprites});
    // Drops the 8 header bytes, a 4 byte id and a 4 byte length, so that a case below can write
    // its own header with a length 2 bytes too small. The missing bytes do exist in the file, but
    // reading them would cross the end of the chunk.
    const std::string sprtBody = sprites.substr(8);
    struct Case {
        const char* what;
        std::string file;
    };
    // The faults lie in the container, in the strings and in the geometry. Converting a float that
    // is infinite, not a number or beyond the int32 range to an integer is undefined in C++, so
    // such corners have to be refused before the conversion.
    const Case cases[] = {
        {"declared size past the end", chunkFile("VX4T", {sprites}, static_cast<int64_t>(sprites.size()) + 1)},
        {"truncated sprite chunk", valid.substr(0, valid.size() - 3)},
        {"a chunk shorter than its fields",
         chunkFile("VX4T", {Bytes().id("SPRT").u32(static_cast<uint32_t>(sprtBody.size() - 2)).raw(sprtBody)})},
        {"a negative string length", chunkFile("VX4T", {chunk("SPRT", Bytes().i16(1).i16(-2).raw("xxxx"))})},
        {"a part whose sprite has no metadata", wxel({{"ghost", "", 0, 0, 1.f, 1.f, 0.f, false, false}})},
        {"a corner beyond the int32 range", wxel({{"box", "", 0, 0, 1e30f, 1.f, 0.f, false, false}})},
        {"a corner that is not a number",
         wxel({{"box", "", 0, 0, std::numeric_limits<float>::quiet_NaN(), 1.f, 0.f, false, false}})},
        {"an infinite rotation", wxel({{"box", "", 0, 0, 1.f, 1.f, std::numeric_limits<float>::infinity(), false, false}})},
        {"a header cut short", std::string("VX4T\x00\x00", 6)},
        {"an empty file", ""},
    };
    // The field is not reset between cases, so it must still be 'old' after each one. A load that
    // stored part of its result before failing would show up here.
    for (const Case& c : cases) EXPECT_EQ(load(c.file), "old") << c.what;
    run("loadDATFileToTable('missing.dat', 'sizes')");
    EXPECT_EQ(text("sizes"), "old");
    run("blockmetadata = nil");
    // Composites need the parts' metadata, so without the blockmetadata table the load fails and
    // the field keeps its value.
    EXPECT_EQ(load(chunkFile("VX4T", {compChunk({{"c", {{"box", 0, 0}}, {}}})})), "old");
    // Without composites the metadata is not needed.
    EXPECT_EQ(load(valid), "s=2,3,1,1;");
}

TEST_F(DatFile, AnUnknownMagicGivesAnEmptyTable) {
    // An unknown magic counts as a file with no entries, not as a failure: 'old' is replaced by an
    // empty table, which dumps as an empty string. A completely empty file, by contrast, leaves
    // the field alone.
    EXPECT_EQ(load("PNG\x0d whatever follows"), "");
    EXPECT_EQ(load(chunkFile("VX4T", {})), "");
    // The file exists from the load above, so only the number in place of the field name can cause
    // the error. Just the beginning of the message is compared.
    EXPECT_EQ(errorOf("loadDATFileToTable('f.dat', 5)").rfind("Excepted type STRING at stack position 2", 0), 0u);
}

}  // namespace
}  // namespace gameluatest
