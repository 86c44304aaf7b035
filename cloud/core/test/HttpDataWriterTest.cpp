// The download sink: counts, release, and a failed write that is remembered.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <core/HttpDataWriter.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileOutputStream.h>

#include <io/test/TempDir.h>

namespace {

using qvs::core::HttpDataWriter;

// Takes the first `room` bytes, then refuses: a short write, as a full disk gives.
class TightStream : public io::OutputStream {
public:
    explicit TightStream(size_t room) : room_(room) {}
    size_t write(const void*, size_t n) override {
        if (throws_ && room_ == 0) throw std::runtime_error("No space left on device");
        size_t put = n < room_ ? n : room_;
        room_ -= put;
        return put;
    }
    std::string name() override { return "tight"; }
    bool throws_ = false;

private:
    size_t room_;
};

TEST(HttpDataWriter, WritesCountsAndStopsAfterRelease) {
    lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream;
    HttpDataWriter w(out);
    EXPECT_EQ(3u, w.writeFunc("abc", 3));
    EXPECT_EQ(2u, w.writeFunc("de", 2));
    EXPECT_EQ(5u, w.bytesWritten());
    EXPECT_FALSE(w.failed());
    w.releaseStream();
    EXPECT_TRUE(w.stream() == nullptr);
    EXPECT_EQ(0u, w.writeFunc("f", 1));
    EXPECT_EQ(5u, w.bytesWritten());
    EXPECT_EQ("abcde", std::string(out->buffer().begin(), out->buffer().end()));
}

// A throwing write and a short write both leave the writer failed, logged, and
// writing nothing more: no later chunk lands after the hole.
TEST(HttpDataWriter, FailedWriteIsRememberedAndLogged) {
    for (bool throws : {true, false}) {
        iotest::LogCapture log;
        lang::Ptr<TightStream> out = new TightStream(4);
        out->throws_ = throws;
        HttpDataWriter w(out);
        EXPECT_EQ(4u, w.writeFunc("abcd", 4));
        EXPECT_EQ(0u, w.writeFunc("efgh", 4));
        EXPECT_TRUE(w.failed()) << throws;
        EXPECT_EQ(0u, w.writeFunc("", 0));
        EXPECT_EQ(4u, w.bytesWritten());
        ASSERT_EQ(1u, log.records.size());
        EXPECT_EQ("HttpDataWriter", log.records[0].tag);
        EXPECT_EQ(lang::log::ERROR, log.records[0].level);
        EXPECT_EQ(throws ? "Write failed: No space left on device" : "Write failed: short write",
                  log.records[0].message);
    }
}

// A real file on a "full disk" (the process's file-size limit).
TEST(HttpDataWriter, FullDiskFailsTheWriter) {
    iotest::TempDir dir;
    iotest::LogCapture log;
    HttpDataWriter w(lang::Ptr<io::OutputStream>(new io::FileOutputStream(dir / "body")));
    std::string chunk(64 * 1024, 'x');
    {
        iotest::FileSizeLimit limit(100 * 1024);
        EXPECT_EQ(chunk.size(), w.writeFunc(chunk.data(), chunk.size()));
        EXPECT_EQ(0u, w.writeFunc(chunk.data(), chunk.size()));
        EXPECT_EQ(0u, w.writeFunc(chunk.data(), chunk.size()));
    }
    EXPECT_TRUE(w.failed());
    EXPECT_LT(w.bytesWritten(), 2 * chunk.size());
    EXPECT_TRUE(log.has(lang::log::ERROR, "Write failed: "));
}

}  // namespace
