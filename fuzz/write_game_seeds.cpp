// Writes the seed corpora of the game toolkit's fuzz targets with the game tests'
// fixture writer: write_game_seeds <corpus folder>. Each seed is a small valid
// file of one layout, so that mutations start from every branch of the readers.
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <game/test/FixtureWriter.h>

using namespace gametest;

namespace {

void write(const std::string& corpus, const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string dir = corpus + "/" + target;
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string corpus = argv[1];
    const std::string sprites = sprtChunk("ui.png", {{"a", 0, 0, 4, 4, 2, 2}, {"b", 10, 2, 30, 40, -1, 3}});

    write(corpus, "game_sheet_dat_fuzz", "two-chunks", chunkFile("VX4T", {sprites, chunk("XTRA", "xyz"), sprites}));
    write(corpus, "game_sheet_dat_fuzz", "skipped-version",
          chunkFile("VX4T", {sprtChunk("v2.png", {{"c", 1, 1, 1, 1, 0, 0}}, 2), chunk("SPRT", "")}));
    write(corpus, "game_sheet_dat_fuzz", "header-only", chunkFile("VX4T", {}));

    const CompoRecord hero{"hero", {{"head", 0, -8}, {"body", 0, 0}, {"a", 3, 3}}, {{"note", 1, 2}}};
    write(corpus, "game_composite_dat_fuzz", "vx4t-v1", chunkFile("VX4T", {compChunk({hero}, 1)}));
    write(corpus, "game_composite_dat_fuzz", "vx4t-v2-v3",
          chunkFile("VX4T", {compChunk({hero}, 2), compChunk({hero}, 3), sprites}));
    write(corpus, "game_composite_dat_fuzz", "wxel",
          chunkFile("WXEL", {wxelCompChunk({{"bird",
                                             {{"wing", "2", 5, -6, 1.f, 1.f, 90.f, true, false},
                                              {"body", "", 0, 0, 2.f, 0.5f, -30.f, false, true}}}})}));

    write(corpus, "game_atlas_json_fuzz", "atlas",
          R"({"meta": {"app": "Dresselt", "image": "ui.png"}, "frames": [)"
          R"({"filename": "ui/play.png", "frame": {"x": 1, "y": 2, "w": 7, "h": 4}},)"
          R"({"filename": "turned", "frame": {"x": 10, "y": 20, "w": 30, "h": 40}, "rotated": true,)"
          R"( "pivot": {"x": 1.5, "y": -2}}]})");
    write(corpus, "game_atlas_json_fuzz", "sheet-list",
          R"({"spriteSheets": [{"meta": {"app": "Adobe"}, "frames": [)"
          R"({"filename": "a", "frame": {"x": 0, "y": 0, "w": 2, "h": 2}}]},)"
          R"({"meta": {"app": "Adobe"}, "frames": {"b": {}}}]})");

    write(corpus, "game_composite_json_fuzz", "compos",
          R"({"meta": {"app": "Adobe", "sheet": "chars"}, "compos": [{"name": "c", "items": [)"
          R"({"name": "A", "x": 1.5, "y": -2}, {"name": "B", "x": 0, "y": 0, "id": "l", "scale": 2, "angle": 90},)"
          R"({"name": "C", "x": 3, "y": 4, "scale": [2, 3], "flip": [-1, 1]}, {"name": "ghost", "x": 0, "y": 0}]}]})");
    write(corpus, "game_composite_json_fuzz", "compo-sprites",
          R"({"meta": {"app": "Dresselt", "sheet": "s"}, "compo": [{"name": "d", "sprites": []}],)"
          R"( "compos": [{"name": "e", "items": []}]})");
    return 0;
}
