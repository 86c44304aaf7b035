// Shared pieces of the game tests: a bundle folder of fixture files set as the
// application bundle for the test's length, named in-memory streams, and a sheet
// with a recording image of a given texture size.
#pragma once

#include <filesystem>
#include <string>

#include <game/SpriteSheet.h>
#include <gtest/gtest.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <io/test/TempDir.h>
#include <lang/Ptr.h>

#include "RecordingContext.h"

namespace gametest {

// A temporary bundle: files written under it are found by bundle paths.
class Bundle {
public:
    Bundle() { io::setBundlePath(dir_.path + "/"); }
    void write(const std::string& path, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(dir_ / path).parent_path());
        iotest::writeFile(dir_ / path, content);
    }
    void remove(const std::string& path) const { std::filesystem::remove(dir_ / path); }

private:
    iotest::FolderGuard folders_;
    iotest::TempDir dir_;
};

inline lang::Ptr<io::ByteArrayInputStream> streamOf(const std::string& bytes, const std::string& name = "mem") {
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(bytes.data(), bytes.size());
    in->setName(name);
    return in;
}

// A sheet over a recording image whose texture is width x height texels.
inline lang::Ptr<game::SpriteSheet> sheetOfSize(RecordingContext& context, int width, int height) {
    lang::Ptr<gr::Image> image = context.createImage(width, height, 0, img::SurfaceFormat(), 0);
    return new game::SpriteSheet(image.ptr());
}

}  // namespace gametest
