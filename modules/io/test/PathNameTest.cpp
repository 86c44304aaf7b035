/*
 * Checks how io::PathName turns raw text into a normalised path and splits it into drive, folder,
 * base name and extension. Tables of inputs cover splitting, joining two texts and taking the
 * parent. The remaining tests cover storage: the texts live in a fixed buffer inside the object,
 * so copies need pointers of their own and long input must be refused with an exception.
 */
#include <gtest/gtest.h>

#include <string>

#include <io/IOException.h>
#include <io/PathName.h>

#include "TempDir.h"

namespace {

// One input and the five texts expected from it. The drive keeps its colon, the folder its final
// slash and the extension its dot, so in each row drive, dir, basename and extension put together
// give path again.
struct Split {
    const char* in;
    const char* path;
    const char* drive;
    const char* dir;
    const char* basename;
    const char* extension;
};

TEST(PathName, NormaliseAndSplit) {
    // A ".." removes the folder before it, and one with nothing left to remove stays: in
    // "a/../../c" the first cancels "a" and the second remains, giving "../c". The extension
    // starts at the last dot of the file name, so "a.b.c" splits into "a.b" and ".c", while dots
    // in a folder name do not count.
    const Split cases[] = {
        {"a\\b\\c.txt", "a/b/c.txt", "", "a/b/", "c", ".txt"},
        {"./x/./y", "x/y", "", "x/", "y", ""},
        {"a/b/../c", "a/c", "", "a/", "c", ""},
        {"a/b/c/../../d", "a/d", "", "a/", "d", ""},
        {"a/../c", "c", "", "", "c", ""},
        {"a/../../c", "../c", "", "../", "c", ""},
        {"../x", "../x", "", "../", "x", ""},
        {"../a/./b", "../a/./b", "", "../a/./", "b", ""},  // a leading ".." ends normalising
        {"a/..", "a/..", "", "a/", ".", "."},
        {"a./b", "b", "", "", "b", ""},
        {"/a/./b/../c.png", "/a/c.png", "", "/a/", "c", ".png"},
        {"file..txt", "file..txt", "", "", "file.", ".txt"},
        {"dir/v..2/x", "dir/v..2/x", "", "dir/v..2/", "x", ""},
        {"c:\\dir\\f.png", "C:/dir/f.png", "C:", "/dir/", "f", ".png"},
        {"D:x", "D:x", "D:", "", "x", ""},
        {".hidden", ".hidden", "", "", "", ".hidden"},
        {"x/", "x/", "", "x/", "", ""},
        {"a.b.c", "a.b.c", "", "", "a.b", ".c"},
        {"", "", "", "", "", ""},
        {"/", "/", "", "/", "", ""},
    };
    for (const Split& c : cases) {
        io::PathName p(c.in);
        SCOPED_TRACE(c.in);
        EXPECT_STREQ(c.path, p.path);
        EXPECT_STREQ(c.drive, p.drive);
        EXPECT_STREQ(c.dir, p.dir);
        EXPECT_STREQ(c.basename, p.basename);
        EXPECT_STREQ(c.extension, p.extension);
    }
}

TEST(PathName, Join) {
    // Exactly one slash is put or kept at the seam, so "dir/" and "//x" lose one of three and give
    // "dir//x". An empty base adds nothing, and "/file" stays absolute. Normalising runs over the
    // joined text, which lets "../x" remove "Documents".
    struct Case {
        const char* base;
        const char* rel;
        const char* path;
    } cases[] = {
        {"dir", "/file", "dir/file"},   {"dir/", "file", "dir/file"}, {"", "/file", "/file"},
        {"dir\\", "\\f", "dir/f"},      {"dir", "", "dir/"},          {"/d/Documents/", "../x", "/d/x"},
        {"a/b", "./c/../d.e", "a/b/d.e"}, {"dir/", "//x", "dir//x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.rel);
        EXPECT_STREQ(c.path, io::PathName(c.base, c.rel).path);
        EXPECT_STREQ(c.path, io::PathName(std::string(c.base), std::string(c.rel)).path);
        // Here both parts are normalised before the join, and the result must still be the same.
        EXPECT_STREQ(c.path, io::PathName(io::PathName(c.base), io::PathName(c.rel)).path);
    }
}

TEST(PathName, ParentAndFileName) {
    struct Case {
        const char* in;
        const char* parent;
    } cases[] = {{"a/b/c.png", "a/b"}, {"a/b/", "a"}, {"file", ""}, {"/file", ""}, {"", ""}, {"/a/b", "/a"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(c.parent, io::PathName(c.in).getParent().path) << c.in;
    }
    EXPECT_EQ("c.png", io::PathName("a/b/c.png").getFileName());
    EXPECT_EQ(".hidden", io::PathName("x/.hidden").getFileName());
    EXPECT_EQ("", io::PathName("x/").getFileName());
}

// The members are pointers, so copying them one by one would leave them aimed at the source
// object. Both the copy constructor and the assignment have to set them anew.
TEST(PathName, CopyPointsIntoItsOwnBuffer) {
    io::PathName* original = new io::PathName("C:\\data\\img.png");
    io::PathName copy(*original);
    io::PathName assigned;
    assigned = *original;
    delete original;  // the copies must not refer to it
    for (const io::PathName* p : {&copy, &assigned}) {
        EXPECT_STREQ("C:/data/img.png", p->path);
        EXPECT_STREQ("C:", p->drive);
        EXPECT_STREQ("/data/", p->dir);
        EXPECT_STREQ("img", p->basename);
        EXPECT_STREQ(".png", p->extension);
        // Freed memory may still hold the old text, so equal strings prove little; the address
        // range shows that path lies inside this very object.
        const char* self = reinterpret_cast<const char*>(p);
        EXPECT_TRUE(p->path >= self && p->path < self + sizeof(io::PathName));
    }
}

TEST(PathName, EmptyTextsShareOneString) {
    io::PathName p("name");
    // Compares addresses, not characters: parts that are absent take no space of their own in the
    // buffer.
    EXPECT_EQ(p.drive, p.dir);
    EXPECT_EQ(p.dir, p.extension);
}

using iotest::errorOf;

TEST(PathName, BufferLimits) {
    // One text with a folder, a name and an extension needs 2 x length + 6 bytes.
    std::string fits = "d/" + std::string(503, 'n') + ".ext";
    // For these 509 characters the sum is 1 + 511 for the path + 3 for "d/" + 504 for the name + 5
    // for ".ext" = 1024, which just fits. One more character adds two bytes, as it is stored in
    // both path and name.
    ASSERT_EQ(509u, fits.size());
    EXPECT_STREQ(fits.c_str(), io::PathName(fits).path);

    std::string tooLong = "d/" + std::string(504, 'n') + ".ext";
    EXPECT_EQ("Path name buffer overflow, 1026 bytes. Initial path name was \"" + tooLong + "\".",
              errorOf([&] { io::PathName p(tooLong); }));

    std::string big(600, 'x');
    // 1 + 602 for the path fit; the base name (601) does not.
    EXPECT_EQ("Path name buffer overflow, 1204 bytes. Initial path name was \"" + big + "\".",
              errorOf([&] { io::PathName p(big); }));
    // Far beyond the buffer: the path request alone (1 + 5000 + 5 + 2) overflows.
    std::string huge(5000, 'y');
    std::string rel = "/tail";
    EXPECT_EQ("Path name buffer overflow, 5008 bytes. Initial path name was \"" + huge + "/tail\".",
              errorOf([&] { io::PathName p(huge, rel); }));
}

}  // namespace
