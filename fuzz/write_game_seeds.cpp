// Writes the seed corpora of the game toolkit's fuzz targets with the game tests'
// fixture writer: write_game_seeds <corpus folder>. Each seed is a small valid
// file of one layout, so that mutations start from every branch of the readers.
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <game/test/FixtureWriter.h>
#include <game/test/TextFixtures.h>

using namespace gametest;

namespace {

// Puts one seed at corpus/target/name. The mkdir result is ignored because many calls share a
// target folder, which exists after the first of them. It makes one level only, so the corpus
// folder itself has to exist before the program runs.
void write(const std::string& corpus, const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string dir = corpus + "/" + target;
    mkdir(dir.c_str(), 0755);
    // Binary mode keeps the bytes exactly as built, with no newline translation. An existing file
    // is truncated, so a second run replaces the seeds, and two seeds of one target need different
    // names.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string corpus = argv[1];
    // Shared by several seeds below. The negative number in "b" puts a signed value into each of
    // them.
    const std::string sprites = sprtChunk("ui.png", {{"a", 0, 0, 4, 4, 2, 2}, {"b", 10, 2, 30, 40, -1, 3}});

    // The same sprite chunk comes twice, so a reader that gets past the unknown chunk meets the
    // names "a" and "b" again.
    write(corpus, "game_sheet_dat_fuzz", "two-chunks", chunkFile("VX4T", {sprites, chunk("XTRA", "xyz"), sprites}));
    write(corpus, "game_sheet_dat_fuzz", "skipped-version",
          chunkFile("VX4T", {sprtChunk("v2.png", {{"c", 1, 1, 1, 1, 0, 0}}, 2), chunk("SPRT", "")}));
    write(corpus, "game_sheet_dat_fuzz", "header-only", chunkFile("VX4T", {}));

    // Of the three names in the first list, only "a" is also a sprite of the shared chunk; "head"
    // and "body" have none there.
    const CompoRecord hero{"hero", {{"head", 0, -8}, {"body", 0, 0}, {"a", 3, 3}}, {{"note", 1, 2}}};
    write(corpus, "game_composite_dat_fuzz", "vx4t-v1", chunkFile("VX4T", {compChunk({hero}, 1)}));
    // One file holds the same record in two chunk versions, and the sprites come after the
    // composites that name them.
    write(corpus, "game_composite_dat_fuzz", "vx4t-v2-v3",
          chunkFile("VX4T", {compChunk({hero}, 2), compChunk({hero}, 3), sprites}));
    // The two items have opposite booleans, and one has an empty second string, so both states of
    // each field occur in one seed.
    write(corpus, "game_composite_dat_fuzz", "wxel",
          chunkFile("WXEL", {wxelCompChunk({{"bird",
                                             {{"wing", "2", 5, -6, 1.f, 1.f, 90.f, true, false},
                                              {"body", "", 0, 0, 2.f, 0.5f, -30.f, false, true}}}})}));

    // loadDATFileToTable: sprite chunks around an unknown one, both composite layouts.
    write(corpus, "dat_file_fuzz", "sprites", chunkFile("VX4T", {sprites, chunk("XTRA", "xyz"), sprites}));
    // "box" holds an item with its own name, and "none" has both lists empty.
    write(corpus, "dat_file_fuzz", "vx4t-composites",
          chunkFile("VX4T", {compChunk({hero, {"box", {{"box", 100, 50}}, {}}, {"none", {}, {}}}, 1),
                             compChunk({hero}, 2), compChunk({hero}, 3)}));
    write(corpus, "dat_file_fuzz", "wxel",
          chunkFile("WXEL", {wxelCompChunk({{"bird",
                                             {{"wing", "2", 5, -6, 1.f, 1.f, 90.f, true, false},
                                              {"box", "", 0, 0, 2.f, 0.5f, -30.f, false, true}}}}),
                             sprites}));

    // The first frame leaves out "rotated" and "pivot" and the second has both, so the optional
    // keys are seen absent and present.
    write(corpus, "game_atlas_json_fuzz", "atlas",
          R"({"meta": {"app": "Dresselt", "image": "ui.png"}, "frames": [)"
          R"({"filename": "ui/play.png", "frame": {"x": 1, "y": 2, "w": 7, "h": 4}},)"
          R"({"filename": "turned", "frame": {"x": 10, "y": 20, "w": 30, "h": 40}, "rotated": true,)"
          R"( "pivot": {"x": 1.5, "y": -2}}]})");
    // "frames" is an array in the first sheet and an object keyed by name in the second, where "b"
    // has no fields at all.
    write(corpus, "game_atlas_json_fuzz", "sheet-list",
          R"({"spriteSheets": [{"meta": {"app": "Adobe"}, "frames": [)"
          R"({"filename": "a", "frame": {"x": 0, "y": 0, "w": 2, "h": 2}}]},)"
          R"({"meta": {"app": "Adobe"}, "frames": {"b": {}}}]})");

    // "scale" appears left out, as a single number and as a pair.
    write(corpus, "game_composite_json_fuzz", "compos",
          R"({"meta": {"app": "Adobe", "sheet": "chars"}, "compos": [{"name": "c", "items": [)"
          R"({"name": "A", "x": 1.5, "y": -2}, {"name": "B", "x": 0, "y": 0, "id": "l", "scale": 2, "angle": 90},)"
          R"({"name": "C", "x": 3, "y": 4, "scale": [2, 3], "flip": [-1, 1]}, {"name": "ghost", "x": 0, "y": 0}]}]})");
    write(corpus, "game_composite_json_fuzz", "compo-sprites",
          R"({"meta": {"app": "Dresselt", "sheet": "s"}, "compo": [{"name": "d", "sprites": []}],)"
          R"( "compos": [{"name": "e", "items": []}]})");

    // The codes are out of order and include 0xFFFF, the largest 16-bit value, and 10, the line
    // feed.
    const std::vector<GlyphRecord> glyphs{{65, 0, 0, 10, 26, 20}, {0xFFFF, 10, 0, 12, 20, 14}, {10, 0, 0, 2, 2, 1}};
    write(corpus, "game_font_chunk_fuzz", "v1-v2-v3",
          chunkFile("VX4T", {fontChunk(1, "a.png", 30, 2, glyphs), fontChunk(2, "b.png", 0, -1, glyphs),
                             fontChunk(3, "c.png", 0, 0, glyphs), chunk("XTRA", "x")}));
    write(corpus, "game_font_chunk_fuzz", "no-glyphs", chunkFile("VX4T", {fontChunk(1, "a.png", 0, 0, {})}));
    // With two sheets listed, "sheetIndex" is missing, 2, 0 and 3; 3 is past the end whether
    // counting starts at 0 or 1. The last glyph's baseline of 40 also exceeds its height of 1.
    write(corpus, "game_font_json_fuzz", "sheets",
          R"({"meta": {"type": "font"}, "sheets": ["a.png", "b.png"], "leading": 30, "tracking": -2, "chars": [)"
          R"({"codePoint": 65, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20},)"
          R"({"codePoint": 66, "x": 1, "y": 2, "width": 12, "height": 20, "baseline": 14, "sheetIndex": 2},)"
          R"({"codePoint": 67, "x": 1, "y": 2, "width": 1, "height": 1, "baseline": 1, "sheetIndex": 0},)"
          R"({"codePoint": 32, "x": 1, "y": 2, "width": 5, "height": 1, "baseline": 40, "sheetIndex": 3}]})");
    // A single "image" takes the place of the "sheets" list, and no glyph has a "sheetIndex".
    write(corpus, "game_font_json_fuzz", "image",
          R"({"meta": {"type": "font"}, "image": "a.png", "leading": 0, "tracking": 0, "chars": [)"
          R"({"codePoint": 10, "x": 0, "y": 0, "width": 3, "height": 4, "baseline": 2}]})");
    write(corpus, "game_font_json_fuzz", "not-a-font", R"({"meta": {"type": "atlas"}})");

    const Strings languages{"en_EN", "de_DE"}, keys{"hi", "bye"};
    // Each text group follows the order of the keys, one group per language: "Hallo" belongs to
    // "hi", and the empty string to "bye".
    write(corpus, "game_text_group_fuzz", "chunked",
          chunkedTexts({ldat(languages), chunk("XTRA", "x"), lids(keys), txgp({"Hello", "Bye"}), txgp({"Hallo", ""})}));
    // The texts arrive before the keys they belong to, and there are fewer of them: one group for
    // two languages, one text for two keys.
    write(corpus, "game_text_group_fuzz", "texts-first", chunkedTexts({ldat(languages), txgp({"a"}), lids(keys)}));
    write(corpus, "game_text_group_fuzz", "version-2", chunkedTexts({ldat(languages)}, 2));
    write(corpus, "game_text_group_fuzz", "flat", flatTexts(languages, keys, {{"Hello", "Bye"}, {"Hallo", "Tschuess"}}));

    write(corpus, "game_system_font_fuzz", "lines", std::string("\x00\xff\x0c\x01") + "Hello\nWorld\n\xC3\xA4");
    write(corpus, "game_system_font_fuzz", "cut-range", std::string("\x01\x02\x08\x00") + "\xC3\xA4\xE2\x82\xAC ab");
    return 0;
}
