// Finding a system font's file: by a file named after the font in the font
// folders, checked against the face's PostScript name, before fontconfig.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <game/detail/FreeTypeFace.h>
#include <io/test/TempDir.h>

namespace {

using iotest::EnvGuard;

const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void copyFont(const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(DEJAVU, to);
}

TEST(FontFile, ANamedFileIsFoundWithoutFontconfigsConfiguration) {
    // A configuration with no font folder: fontconfig alone then knows no font.
    iotest::TempDir dir;
    iotest::writeFile(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    EnvGuard config("FONTCONFIG_FILE", dir / "fonts.conf");
    EnvGuard data("XDG_DATA_HOME", dir / "data");
    game::detail::FontFile file;
    ASSERT_TRUE(game::detail::findFontFile("DejaVuSans", file));
    EXPECT_EQ(file.path, DEJAVU);
    EXPECT_EQ(file.index, 0);
}

TEST(FontFile, AFileCountsOnlyWhenItsFaceHasTheName) {
    iotest::TempDir dir;
    EnvGuard data("XDG_DATA_HOME", dir.path);
    // The system's folders come first, as in fontconfig's list; a file whose face has
    // another name is no match, nor is a name that is a path.
    copyFont(dir / "fonts/mine/DejaVuSans.ttf");
    copyFont(dir / "fonts/PlumoraNoSuchFace.ttf");
    struct Case {
        const char* name;
        bool found;
        std::string path;
    } cases[] = {
        {"DejaVuSans", true, DEJAVU},
        {"PlumoraNoSuchFace", false, ""},
        {"mine/DejaVuSans", false, ""},
    };
    for (const Case& c : cases) {
        game::detail::FontFile file;
        EXPECT_EQ(game::detail::findFontFile(c.name, file), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(file.path, c.path) << c.name;
        }
    }
}

}  // namespace
