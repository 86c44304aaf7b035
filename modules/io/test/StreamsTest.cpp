/*
 * Runs the in-memory input and output streams, the forwarding base streams and the helpers that
 * read a whole stream through GoogleTest. The cursor tests are typed: they run once per maker
 * struct, which builds a stream from a pointer and a length, so the owning and the aliasing stream
 * answer to the same expectations. Seeks take whence 0 for the start, 1 for the current position
 * and 2 for the end, while reads and skips return the count really done. The later tests cover
 * what differs: names, ownership of the bytes, replacing them, and sharing a cursor through a
 * wrapper.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/MemoryAliasInputStream.h>
#include <io/MemoryInputStream.h>
#include <io/readAllBytes.h>
#include <io/readAllText.h>

namespace {

// Each element equals its index, so a byte read back tells which position it came from.
const uint8_t kTen[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Counts calls so tests can tell whether a read happened.
struct CountingStream : io::ByteArrayInputStream {
    CountingStream(const void* d, size_t n) : io::ByteArrayInputStream(d, n) {}
    // Counts the call before delegating, so a read that returns 0 bytes is counted too.
    size_t read(void* b, size_t n) override {
        ++reads;
        return io::ByteArrayInputStream::read(b, n);
    }
    int reads = 0;
};

// The same cursor rules hold for the owning and the aliasing memory streams.
template <class S>
struct MemoryStreams : ::testing::Test {};

struct MakeByteArray {
    // Returns the base type, so the typed tests reach both classes through the InputStream
    // interface.
    static lang::Ptr<io::InputStream> make(const void* d, size_t n) { return new io::ByteArrayInputStream(d, n); }
};
struct MakeAlias {
    // The stream reads the caller's memory, so d must outlive it; kTen does, having static
    // storage.
    static lang::Ptr<io::InputStream> make(const void* d, size_t n) { return new io::MemoryAliasInputStream(d, n, ""); }
};
using Makers = ::testing::Types<MakeByteArray, MakeAlias>;
TYPED_TEST_SUITE(MemoryStreams, Makers);

TYPED_TEST(MemoryStreams, ReadSeekSkipAtTheEnd) {
    auto s = TypeParam::make(kTen, 10);
    uint8_t buf[16] = {};
    EXPECT_EQ(4u, s->read(buf, 4));
    EXPECT_EQ(3, buf[3]);
    // From the end: 10 - 2 = 8. Two bytes are left, so the request for 5 below gets 2 and the next
    // one 0.
    EXPECT_TRUE(s->seek(-2, 2));
    EXPECT_EQ(8u, s->tell());
    EXPECT_EQ(2u, s->available());
    EXPECT_EQ(2u, s->read(buf, 5));
    EXPECT_EQ(8, buf[0]);
    EXPECT_EQ(9, buf[1]);
    EXPECT_EQ(0u, s->read(buf, 5));
    EXPECT_EQ(0u, s->skip(3));
    // Position 3 plus a skip of 5 is 8, and one step back from there is 7.
    EXPECT_TRUE(s->seek(3, 0));
    EXPECT_EQ(5u, s->skip(5));
    EXPECT_TRUE(s->seek(-1, 1));
    EXPECT_EQ(7u, s->tell());
}

TYPED_TEST(MemoryStreams, UnknownWhenceKeepsPosition) {
    auto s = TypeParam::make(kTen, 10);
    s->skip(4);
    // Whence 3 is none of the known modes: the call reports success, yet the offset 7 is ignored.
    EXPECT_TRUE(s->seek(7, 3));
    EXPECT_EQ(4u, s->tell());
}

TYPED_TEST(MemoryStreams, PositionPastTheEndReadsNothing) {
    auto s = TypeParam::make(kTen, 10);
    uint8_t buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // Seeking beyond the end succeeds and tell() reports it. available() must then give 0; a plain
    // unsigned 10 - 100 would wrap to a huge count and let read() run off the buffer.
    EXPECT_TRUE(s->seek(100, 0));
    EXPECT_EQ(100u, s->tell());
    EXPECT_EQ(0u, s->available());
    EXPECT_EQ(0u, s->read(buf, 4));
    EXPECT_EQ(0xAA, buf[0]);
    EXPECT_EQ(0u, s->skip(4));
    // Lands on 10 + 5 = 15, from where the relative seek below computes 15 - 12 = 3.
    EXPECT_TRUE(s->seek(5, 2));
    EXPECT_EQ(0u, s->available());
    EXPECT_TRUE(s->seek(-12, 1));  // back inside from past the end
    EXPECT_EQ(3u, s->tell());
    EXPECT_EQ(7u, s->available());
}

TYPED_TEST(MemoryStreams, NegativePositionFailsAndKeepsPosition) {
    auto s = TypeParam::make(kTen, 10);
    s->skip(4);
    struct Case {
        long offset;
        // With position 4 and size 10, the first three cases each land on -1: 0 - 1, 4 - 5 and 10
        // - 11. LONG_MIN covers the extreme offset, whose negation does not fit in a long.
        int whence;
    } cases[] = {{-1, 0}, {-5, 1}, {-11, 2}, {LONG_MIN, 0}, {LONG_MIN, 2}};
    for (const Case& c : cases) {
        EXPECT_FALSE(s->seek(c.offset, c.whence)) << c.offset << " " << c.whence;
        EXPECT_EQ(4u, s->tell());
    }
    // The lowest offset from the end that is still valid, since 10 - 10 is 0.
    EXPECT_TRUE(s->seek(-10, 2));
    EXPECT_EQ(0u, s->tell());
}

TEST(ByteArrayInputStream, Names) {
    io::ByteArrayInputStream nameless;
    EXPECT_EQ("ByteArrayInputStream", nameless.name());
    nameless.setName("entry.txt");
    EXPECT_EQ("entry.txt", nameless.name());
    io::MemoryAliasInputStream alias(kTen, 10, "");
    EXPECT_EQ("MemoryAliasInputStream", alias.name());
    io::MemoryAliasInputStream named(kTen, 10, "named");
    EXPECT_EQ("named", named.name());
}

TEST(ByteArrayInputStream, ConstructorsAndSetData) {
    // A null source with a length gives that many zero bytes.
    io::ByteArrayInputStream fromNull(nullptr, 3);
    EXPECT_EQ(3u, fromNull.available());
    EXPECT_EQ(0, fromNull.data()[2]);

    std::vector<uint8_t> v = {7, 8, 9};
    // Remembered before the move, because v no longer owns the buffer afterwards.
    const uint8_t* storage = v.data();
    io::ByteArrayInputStream moved(std::move(v));
    EXPECT_EQ(storage, moved.data());  // taken, not copied

    moved.skip(2);
    // A null source resizes the present content instead of replacing it: 7, 8, 9 stay, two zeros
    // are appended, and the position goes from 2 back to 0.
    moved.setData(nullptr, 5);
    EXPECT_EQ(0u, moved.tell());
    uint8_t buf[5];
    ASSERT_EQ(5u, moved.read(buf, 5));
    const uint8_t expect[5] = {7, 8, 9, 0, 0};
    EXPECT_EQ(0, std::memcmp(expect, buf, 5));

    moved.setData(kTen, 2);
    EXPECT_EQ(2u, moved.available());
    EXPECT_EQ(1, moved.data()[1]);
    moved.setData(moved.data() + 1, 4);  // from its own content
    EXPECT_EQ(1, moved.data()[0]);
    EXPECT_EQ(0, moved.data()[3]);
}

TEST(MemoryAliasInputStream, ReadsCallerMemoryWithoutCopy) {
    uint8_t bytes[3] = {1, 2, 3};
    io::MemoryAliasInputStream s(bytes, 3, "");
    EXPECT_EQ(bytes, s.data());
    bytes[0] = 42;
    uint8_t b;
    s.read(&b, 1);
    EXPECT_EQ(42, b);
    s.setData(kTen, 10);
    EXPECT_EQ(0u, s.tell());
    EXPECT_EQ(10u, s.available());
    s.setData(nullptr, 10);  // no memory, nothing to read
    EXPECT_EQ(0u, s.available());
}

TEST(MemoryInputStream, OwnsAndRefills) {
    io::MemoryInputStream s(4, "mem");
    EXPECT_EQ(4u, s.available());
    EXPECT_EQ(s.bytes().data(), s.data());
    s.bytes().assign({5, 6, 7, 8, 9, 10});
    // assign() may have moved the vector's storage, so the stream must be pointed at the new
    // address and size before it is used again.
    s.setData(s.bytes().data(), s.bytes().size());
    EXPECT_EQ(6u, s.available());
    EXPECT_EQ("mem", s.name());
    EXPECT_EQ(5, s.data()[0]);
}

TEST(ByteArrayOutputStream, WriteAndClear) {
    io::ByteArrayOutputStream out(4096);
    EXPECT_EQ("ByteArrayOutputStream", out.name());
    EXPECT_EQ(3u, out.write("abc", 3));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), out.buffer());
    out.clear();
    EXPECT_TRUE(out.buffer().empty());
    // clear() drops the content but keeps the reserved capacity, so refilling needs no new
    // allocation up to that size.
    EXPECT_GE(out.buffer().capacity(), 4096u);
}

TEST(Forwarding, RawTargetAnswersWithTheOtherStream) {
    io::ByteArrayInputStream inner(kTen, 10);
    inner.setName("inner");
    inner.skip(3);
    // inner lives on the stack, so a wrapper built from a raw pointer must not delete it. Both
    // share one cursor: rewinding outer moves inner to 0.
    io::InputStream outer(&inner);
    EXPECT_EQ(&inner, outer.getTarget());
    EXPECT_EQ("inner", outer.name());
    EXPECT_EQ(3u, outer.tell());
    EXPECT_EQ(7u, outer.available());
    uint8_t b = 0;
    EXPECT_EQ(1u, outer.read(&b, 1));
    EXPECT_EQ(3, b);
    EXPECT_TRUE(outer.seek(0, 0));
    EXPECT_EQ(0u, inner.tell());
}

TEST(Forwarding, WrappedPtrIsKeptAlive) {
    lang::Ptr<io::InputStream> inner = new io::ByteArrayInputStream(kTen, 10);
    lang::Ptr<io::InputStream> outer = new io::InputStream(inner);
    io::InputStream* raw = inner.ptr();
    // Drops the test's own reference, leaving the one held by outer to keep the stream alive.
    inner = nullptr;
    EXPECT_EQ(raw, outer->getTarget());
    EXPECT_EQ(10u, outer->available());
    EXPECT_EQ(4u, outer->skip(4));
}

TEST(Forwarding, OutputStreamForwardsToWrapped) {
    lang::Ptr<io::ByteArrayOutputStream> inner = new io::ByteArrayOutputStream(0);
    io::OutputStream outer{lang::Ptr<io::OutputStream>(inner)};
    EXPECT_EQ(2u, outer.write("xy", 2));
    EXPECT_EQ("ByteArrayOutputStream", outer.name());
    EXPECT_EQ(2u, inner->buffer().size());
}

TEST(ReadAll, TextAndBytes) {
    CountingStream empty(nullptr, 0);
    EXPECT_EQ("", io::readAllText(&empty));
    EXPECT_TRUE(io::readAllBytes(&empty).empty());
    // With nothing available, both helpers return without calling read().
    EXPECT_EQ(0, empty.reads);

    CountingStream s("hello", 5);
    // Reading starts at the current position, so the first letter is missing from the text, and
    // one read() call fetches the rest.
    s.skip(1);
    EXPECT_EQ("ello", io::readAllText(&s));
    EXPECT_EQ(1, s.reads);
    s.seek(0, 0);
    EXPECT_EQ((std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}), io::readAllBytes(&s));
}

// A stream whose available() promises more than read() delivers.
struct ShortReader : io::ByteArrayInputStream {
    ShortReader() : io::ByteArrayInputStream("ab", 2) {}
    size_t available() override { return 4; }
};

TEST(ReadAll, ShortReadLeavesZeros) {
    ShortReader s;
    // The explicit length keeps the two zero characters; built from the literal alone, the string
    // would end after "ab".
    EXPECT_EQ(std::string("ab\0\0", 4), io::readAllText(&s));
    s.seek(0, 0);
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 0, 0}), io::readAllBytes(&s));
}

}  // namespace
