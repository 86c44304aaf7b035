// The sound readers: the RIFF/WAVE walk and WAV reads, raw PCM, MP3 through
// mpg123's feed mode and Ogg Vorbis through vorbisfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <audio/AudioReader.h>
#include <audio/detail/Mp3Decoder.h>
#include <io/IOException.h>
#include <io/test/TempDir.h>
#include <lang/Exception.h>

#include "TestSupport.h"

using namespace audiotest;
using audio::AudioReader;

namespace {

// Four stereo frames, 16 bytes. The right sample is the left one negated and each frame differs,
// so swapped channels or shifted offsets show up in a comparison.
const Bytes FOUR_FRAMES = pcm16({1, -1, 2, -2, 3, -3, 4, -4});

lang::Ptr<AudioReader> reader(const Bytes& bytes, int fileFormat) {
    return lang::Ptr<AudioReader>(new AudioReader(streamOf(bytes), fileFormat));
}

// The message of the E that opening the bytes throws, or "no exception".
template <class E>
std::string messageOf(const Bytes& bytes, int fileFormat) {
    return iotest::errorOf<E>([&] { reader(bytes, fileFormat); });
}

// Reads from offset 0 until a read comes back short, so it relies on the reader filling the buffer
// whenever enough data remains. Data that is an exact multiple of piece takes one more read that
// returns 0: 8192 bytes in pieces of 4096 need three reads.
Bytes readAll(AudioReader& r, int piece = 4096) {
    Bytes out;
    Bytes buf(piece);
    for (int offset = 0;;) {
        int n = r.read(buf.data(), offset, piece);
        out.insert(out.end(), buf.begin(), buf.begin() + n);
        offset += n;
        if (n < piece) return out;
    }
}

}  // namespace

TEST(WaveWalk, FindsFormatAndDataPastOtherChunks) {
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        bool pad;
    };
    // Each layout puts something between the header and the samples that a reader with fixed
    // offsets would trip over. In the odd case, a 7-byte chunk is followed by a pad byte that its
    // size field does not count, so the walk has to skip 8 bytes.
    const Case cases[] = {
        {"plain", {{"fmt ", fmtBody(1, 2, 22050, 16)}, {"data", FOUR_FRAMES}}, true},
        {"LIST before fmt", {{"LIST", Bytes(10, 'x')}, {"fmt ", fmtBody(1, 2, 22050, 16)}, {"data", FOUR_FRAMES}}, true},
        {"odd chunk and its pad byte", {{"fmt ", fmtBody(1, 2, 22050, 16)}, {"LIST", Bytes(7, 'x')}, {"data", FOUR_FRAMES}},
         true},
        {"fmt longer than 128 bytes", {{"fmt ", fmtBody(1, 2, 22050, 16, 150)}, {"data", FOUR_FRAMES}}, true},
        {"extensible 18-byte fmt", {{"fmt ", fmtBody(1, 2, 22050, 16, 18)}, {"data", FOUR_FRAMES}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = riff(c.chunks, c.pad);
        auto r = reader(file, AudioReader::FORMAT_WAV);
        EXPECT_EQ(1u, r->getFormatTag());
        EXPECT_EQ(2u, r->getChannels());
        EXPECT_EQ(22050u, r->getSamplesPerSecond());
        // 22050 frames of 4 bytes each make 88200 bytes per second.
        EXPECT_EQ(88200u, r->getAverageBytesPerSecond());
        EXPECT_EQ(4u, r->getBlockAlign());
        EXPECT_EQ(16u, r->getBitsPerSample());
        EXPECT_EQ(FOUR_FRAMES.size(), r->getDataSize());
        // The data chunk is last in each case, so the samples start at the file's size less their
        // own 16 bytes.
        EXPECT_EQ(file.size() - FOUR_FRAMES.size(), r->getDataStart());
        EXPECT_EQ(FOUR_FRAMES, readAll(*r));
    }
}

TEST(WaveWalk, RefusesMalformedFiles) {
    // Exactly one of the two messages is set in each case, and it also selects the exception type
    // to expect: lang::Exception for content that is refused, io::IOException for a file that ends
    // too soon.
    struct Case {
        Bytes file;
        std::string lang;  // lang::Exception message, or empty
        std::string io;    // io::IOException message, or empty
    };
    // Several cases have no data chunk and are refused all the same, so the format is checked as
    // soon as the fmt chunk is read. The extensible tag 0xFFFE is refused by its value alone. A
    // fmt chunk of 14 bytes stops just before the bits-per-sample field.
    const Case cases[] = {
        {riff({{"data", FOUR_FRAMES}, {"fmt ", fmtBody(1, 2, 44100, 16)}}),
         "Missing fmt chunk before data chunk in wav file", ""},
        {riff({{"fmt ", fmtBody(3, 2, 44100, 32)}, {"data", FOUR_FRAMES}}),
         "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3", ""},
        {riff({{"fmt ", fmtBody(0xFFFE, 2, 44100, 16)}}), "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0xfffe", ""},
        {riff({{"fmt ", fmtBody(1, 2, 44100, 16)}}, true, "RIFX"), "Only RIFF/WAVE sounds are currently supported", ""},
        {riff({{"fmt ", fmtBody(1, 2, 44100, 16)}}, true, "RIFF", "AVI "), "Only RIFF/WAVE sounds are currently supported",
         ""},
        {riff({{"fmt ", fmtBody(1, 2, 44100, 16, 14)}}), "Malformed fmt chunk of 14 bytes in wav file", ""},
        {Bytes{'R', 'I', 'F', 'F', 0, 0}, "", "Failed to read 12 bytes from ByteArrayInputStream"},
        {[] {
             // Three bytes are too few for the 8-byte chunk header. A file that ends exactly
             // between chunks is accepted as silent, as the next test shows.
             Bytes b = riff({});
             b.insert(b.end(), {'d', 'a', 't'});
             return b;
         }(),
         "", "Failed to read 8 bytes from ByteArrayInputStream"},
    };
    for (const Case& c : cases) {
        if (!c.lang.empty()) {
            EXPECT_EQ(c.lang, messageOf<lang::Exception>(c.file, AudioReader::FORMAT_WAV));
        } else {
            EXPECT_EQ(c.io, messageOf<io::IOException>(c.file, AudioReader::FORMAT_WAV));
        }
    }
}

TEST(WaveWalk, FilesWithoutDataAreSilent) {
    // In turn: a format but no data chunk, no chunks at all, and a data chunk of zero bytes.
    const Bytes files[] = {riff({{"fmt ", fmtBody(1, 1, 8000, 8)}}), riff({}),
                           riff({{"fmt ", fmtBody(1, 1, 8000, 8)}, {"data", {}}})};
    for (const Bytes& file : files) {
        auto r = reader(file, AudioReader::FORMAT_WAV);
        EXPECT_EQ(0u, r->getDataSize());
        uint8_t buf[16];
        EXPECT_EQ(0, r->read(buf, 0, sizeof buf));
    }
}

TEST(WaveWalk, DataSizeIsWhatTheFileHolds) {
    // The first claim is merely too large; the second is the highest 32-bit value, which would
    // turn to -1 as a signed int and wrap around if an offset were added to it.
    for (uint32_t claimed : {1000u, 0xFFFFFFFFu}) {
        Bytes file = riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", FOUR_FRAMES}});
        // The data chunk's size field is the four bytes just before the samples.
        const size_t sizeField = file.size() - FOUR_FRAMES.size() - 4;
        // RIFF sizes are little-endian: 1000 is 0x3E8 and is stored as E8 03 00 00.
        for (int k = 0; k < 4; ++k) file[sizeField + k] = static_cast<uint8_t>(claimed >> (8 * k));
        auto r = reader(file, AudioReader::FORMAT_WAV);
        EXPECT_EQ(FOUR_FRAMES.size(), r->getDataSize()) << claimed;
        EXPECT_EQ(FOUR_FRAMES, readAll(*r));
    }
}

TEST(WaveRead, StopsAtTheEndOfTheData) {
    // A trailing chunk after the data must not be read as samples.
    Bytes file = riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", FOUR_FRAMES}, {"LIST", Bytes(32, 0x55)}});
    auto r = reader(file, AudioReader::FORMAT_WAV);
    uint8_t buf[64];
    EXPECT_EQ(0, r->read(buf, 16, 8));         // offset == dataSize
    EXPECT_EQ(0, r->read(buf, 100, 8));        // beyond it
    // Of the 16 data bytes four remain after offset 12, so the request for eight is cut short and
    // does not run on into the LIST chunk.
    EXPECT_EQ(4, r->read(buf, 12, 8));         // crossing the end
    EXPECT_EQ(0, std::memcmp(buf, &FOUR_FRAMES[12], 4));
    EXPECT_EQ(8, r->read(buf, 4, 8));          // any offset, in any order
    EXPECT_EQ(0, std::memcmp(buf, &FOUR_FRAMES[4], 8));
    // A negative offset yields no bytes, and no exception.
    EXPECT_EQ(0, r->read(buf, -4, 8));
}

TEST(RawReader, UnknownFormatIsStereo16At44100) {
    auto r = reader(FOUR_FRAMES, AudioReader::FORMAT_UNKNOWN);
    EXPECT_EQ(1u, r->getFormatTag());
    EXPECT_EQ(2u, r->getChannels());
    EXPECT_EQ(16u, r->getBitsPerSample());
    EXPECT_EQ(44100u, r->getSamplesPerSecond());
    EXPECT_EQ(4u, r->getBlockAlign());
    EXPECT_EQ(176400u, r->getAverageBytesPerSecond());
    EXPECT_EQ(FOUR_FRAMES.size(), r->getDataSize());
    // Raw data is reported as WAV once it is open, although it was opened as unknown.
    EXPECT_EQ(AudioReader::FORMAT_WAV, r->getFileFormat());
    // Pieces of 3 bytes split the 4-byte frames: five full reads and a last one of a single byte.
    // Raw reads therefore work at byte positions, not whole frames.
    EXPECT_EQ(FOUR_FRAMES, readAll(*r, 3));
}

TEST(RawReader, GivenFormat) {
    audio::AudioFormat format(1, 8, 11025);
    // With 8 bits and one channel a frame is one byte, so the byte rate equals the sample rate.
    AudioReader r(streamOf(Bytes(10, 128)), &format);
    EXPECT_EQ(1u, r.getChannels());
    EXPECT_EQ(8u, r.getBitsPerSample());
    EXPECT_EQ(1u, r.getBlockAlign());
    EXPECT_EQ(11025u, r.getAverageBytesPerSecond());
    EXPECT_EQ(10u, r.getDataSize());
}

TEST(AudioReader, RefusesOtherFileFormats) {
    for (int format : {1, 6, 11, 14, 17, 18, 20, -1})
        EXPECT_EQ("Unsupported audio file format while reading ByteArrayInputStream",
                  messageOf<io::IOException>(FOUR_FRAMES, format));
}

TEST(Mp3Reader, DecodesAToneOfUnknownLength) {
    Bytes mp3 = makeMp3(440, 0.5, 1, 44100);
    ASSERT_FALSE(mp3.empty()) << "sox or lame failed";
    {
        auto r = reader(mp3, AudioReader::FORMAT_MP3);
        EXPECT_EQ(1, audio::detail::liveMp3Decoders());
        // The decoded length is not known when the stream is opened, so callers have to read until
        // a short read instead of relying on the size.
        EXPECT_EQ(AudioReader::UNKNOWN_SIZE, r->getDataSize());
        EXPECT_EQ(16u, r->getBitsPerSample());
        EXPECT_EQ(1u, r->getChannels());
        EXPECT_EQ(44100u, r->getSamplesPerSecond());
        std::vector<int16_t> pcm = toSamples(readAll(*r));
        // Half a second is 22050 samples, but MP3 encoding adds delay and pads to whole frames, so
        // the count is only near that.
        EXPECT_NEAR(22050.0, static_cast<double>(pcm.size()), 2000.0);
        EXPECT_NEAR(440.0, frequency(pcm, 1, 0, 44100), 1.0);
        // The coding is lossy, so the peak may differ from the original amplitude by 5% of full
        // scale.
        EXPECT_NEAR(0.5 * 32767, peak(pcm), 0.05 * 32767);
    }
    // The reader went out of scope with the block above, and its decoder has to be released with
    // it.
    EXPECT_EQ(0, audio::detail::liveMp3Decoders());
}

TEST(Mp3Reader, SeeksForReadsAtAnotherOffset) {
    Bytes mp3 = makeMp3(440, 0.5, 2, 44100);
    ASSERT_FALSE(mp3.empty()) << "sox or lame failed";
    // A separate reader gives the reference, so the reader under test has done no complete pass
    // before its first jump.
    auto sequential = reader(mp3, AudioReader::FORMAT_MP3);
    Bytes all = readAll(*sequential);
    ASSERT_GT(all.size(), 40000u);

    auto r = reader(mp3, AudioReader::FORMAT_MP3);
    Bytes head(4096), again(4096), later(4096);
    ASSERT_EQ(4096, r->read(head.data(), 0, 4096));
    ASSERT_EQ(4096, r->read(later.data(), 40000, 4096));  // forward
    // Reading offset 0 again after the jump checks that going back leaves no decoder state behind
    // that would change the samples.
    ASSERT_EQ(4096, r->read(again.data(), 0, 4096));      // back to the start
    EXPECT_EQ(head, again);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 4096), head);
    EXPECT_EQ(Bytes(all.begin() + 40000, all.begin() + 44096), later);
}

// Every read is compared byte for byte with one sequential pass. Layer III frames depend on data
// from earlier frames, so a seek that resumed decoding right at the target would give samples that
// are close but not equal.
TEST(Mp3Reader, ReadsAgainLandOnTheSampleAskedFor) {
    struct Case {
        const char* what;
        double seconds;
        int channels, rate;
        const char* lameOptions;
    } cases[] = {
        {"MPEG-1 Layer III stereo", 1.0, 2, 44100, "-b 128"},
        {"MPEG-1 Layer III mono, variable rate", 1.0, 1, 48000, "-V 2"},
        {"MPEG-2 Layer III", 1.5, 2, 22050, "-b 64"},
        {"MPEG-2.5 Layer III", 2.0, 1, 11025, "-b 32"},
    };
    for (const Case& c : cases) {
        Bytes mp3 = makeMp3(440, c.seconds, c.channels, c.rate, c.lameOptions);
        ASSERT_FALSE(mp3.empty()) << c.what << ": sox or lame failed";
        auto r = reader(mp3, AudioReader::FORMAT_MP3);
        ASSERT_EQ(static_cast<uint32_t>(c.rate), r->getSamplesPerSecond()) << c.what;
        // Bytes per decoded frame: one 16-bit sample for each channel.
        const int frame = c.channels * 2;
        Bytes all = readAll(*r);
        ASSERT_GT(all.size(), static_cast<size_t>(c.rate * frame / 2)) << c.what;
        // The pass above left the decoder at the end of the stream, so this one begins with a jump
        // back to the start.
        EXPECT_EQ(all, readAll(*r)) << c.what << ": from the start again after the end";
        Bytes piece(4096);
        // Leaves the decoder in mid-stream, so the following pass has to rewind from there and not
        // from the end.
        ASSERT_EQ(4096, r->read(piece.data(), frame * 3000, 4096)) << c.what;
        EXPECT_EQ(all, readAll(*r)) << c.what << ": from the start again after a seek";
        // Seeks backward and forward, to samples inside an MPEG frame and at one.
        for (int sample : {5000, 1152 * 7, 3001, 1152 * 3 + 17, 576 * 9, 100, 0}) {
            const size_t at = static_cast<size_t>(sample) * frame;
            ASSERT_LT(at + 4096, all.size()) << c.what;
            ASSERT_EQ(4096, r->read(piece.data(), static_cast<int>(at), 4096)) << c.what << " at " << sample;
            EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + static_cast<long>(at)))
                << c.what << " at " << sample;
        }
    }
}

TEST(Mp3Reader, RefusesAStreamWithoutFrames) {
    // No bytes at all, bytes without a frame sync, and an ID3 tag cut off within its header.
    for (const Bytes& bytes : {Bytes{}, Bytes(5000, 0), Bytes{'I', 'D', '3', 3, 0}}) {
        EXPECT_EQ("Failed to read MP3 header while reading ByteArrayInputStream",
                  messageOf<io::IOException>(bytes, AudioReader::FORMAT_MP3));
    }
    // The constructor threw in each case, so no reader exists to clean up; the decoder must have
    // been freed on the way out.
    EXPECT_EQ(0, audio::detail::liveMp3Decoders());
}

TEST(OggReader, DecodesAToneAndSeeksBySample) {
    std::vector<int16_t> tone = sine(440, 22050, 11025, 2, 0.5);
    Bytes ogg = makeOgg(tone, 2, 22050);
    auto r = reader(ogg, AudioReader::FORMAT_OGG);
    EXPECT_EQ(AudioReader::FORMAT_OGG, r->getFileFormat());
    EXPECT_EQ(1u, r->getFormatTag());
    EXPECT_EQ(AudioReader::UNKNOWN_SIZE, r->getDataSize());
    EXPECT_EQ(2u, r->getChannels());
    EXPECT_EQ(22050u, r->getSamplesPerSecond());
    EXPECT_EQ(16u, r->getBitsPerSample());
    EXPECT_EQ(4u, r->getBlockAlign());
    EXPECT_EQ(88200u, r->getAverageBytesPerSecond());

    Bytes all = readAll(*r, 1000);
    // Unlike the MP3 stream, this one gives back exactly the encoded length: 11025 frames of 4
    // bytes, 44100 bytes.
    EXPECT_EQ(tone.size() * 2, all.size());
    std::vector<int16_t> pcm = toSamples(all);
    EXPECT_NEAR(440.0, frequency(pcm, 2, 1, 22050), 1.0);

    Bytes piece(800);
    // Byte offset 20000 is frame 5000 at 4 bytes per frame, so this seek lands on a whole frame.
    ASSERT_EQ(800, r->read(piece.data(), 20000, 800));
    EXPECT_EQ(Bytes(all.begin() + 20000, all.begin() + 20800), piece);
    EXPECT_EQ(0, r->read(piece.data(), static_cast<int>(all.size()), 800));
    EXPECT_EQ(0, r->read(piece.data(), 0, 0));
}

TEST(OggReader, ReadsSplitFramesThatDoNotDivideTheirSize) {
    // Frames of 6, 10, 12 and 14 bytes do not divide the toolkit's 4096-byte reads;
    // every read but the last fills its buffer.
    for (int channels : {3, 5, 6, 7}) {
        std::vector<int16_t> tone = sine(440, 44100, 3072, channels, 0.5);
        Bytes ogg = makeOgg(tone, channels, 44100);
        auto r = reader(ogg, AudioReader::FORMAT_OGG);
        ASSERT_EQ(static_cast<uint32_t>(channels), r->getChannels());
        Bytes all;
        ASSERT_NO_THROW(all = readAll(*r)) << channels;
        ASSERT_EQ(tone.size() * 2, all.size()) << channels;
        // 3072 frames last only about 0.07 seconds, some 30 periods, so the tolerance is wider
        // than for the longer tones.
        EXPECT_NEAR(440.0, frequency(toSamples(all), channels, 0, 44100), 2.0) << channels;
        // Pieces of 300 whole frames have to give the same bytes as pieces of 4096, which cut
        // frames apart; 4096 bytes are 682 frames of 6 bytes and 4 bytes more.
        EXPECT_EQ(all, readAll(*reader(ogg, AudioReader::FORMAT_OGG), channels * 2 * 300)) << channels;
        // Reads that start inside a frame, after a seek and after one another.
        for (int offset : {4097, 1, static_cast<int>(all.size() / 2 + 1), 3}) {
            Bytes piece(7);
            ASSERT_EQ(7, r->read(piece.data(), offset, 7)) << channels << " at " << offset;
            EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + offset)) << channels << " at " << offset;
            ASSERT_EQ(7, r->read(piece.data(), offset + 7, 7)) << channels << " at " << offset;
            EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + offset + 7)) << channels;
        }
        Bytes tail(64);
        // Five bytes are less than the smallest frame here, so the read starts inside the last
        // frame and returns just its remainder.
        EXPECT_EQ(5, r->read(tail.data(), static_cast<int>(all.size()) - 5, 64)) << channels;
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 5, all.end() - 5)) << channels;
    }
}

TEST(OggReader, RefusesOtherData) {
    for (const Bytes& bytes : {Bytes{}, FOUR_FRAMES, wav16({1, 2, 3, 4}, 1, 8000)})
        EXPECT_EQ("Failed to open Ogg Vorbis stream while reading ByteArrayInputStream",
                  messageOf<io::IOException>(bytes, AudioReader::FORMAT_OGG));
}

// Byte ranges of the pages of an Ogg stream.
static std::vector<std::pair<size_t, size_t>> oggPages(const Bytes& ogg) {
    std::vector<std::pair<size_t, size_t>> pages;
    // An Ogg page starts with "OggS" and a 27-byte header whose last byte counts the entries of
    // the segment table after it. The page's size is the header, the table and the sum of its
    // entries: a table of 255 and 10 gives 27 + 2 + 265 = 294 bytes.
    for (size_t at = 0; at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0;) {
        const size_t segments = ogg[at + 26];
        size_t size = 27 + segments;
        // The second condition keeps the walk inside the buffer when the table itself is cut off.
        for (size_t s = 0; s < segments && at + 27 + s < ogg.size(); ++s) size += ogg[at + 27 + s];
        pages.emplace_back(at, size);
        at += size;
    }
    return pages;
}

TEST(OggReader, MissingPageIsAHoleThatDecodingSkips) {
    // Noise compresses badly, so two seconds of it fill enough pages for one to be taken from the
    // middle. The fixed seed makes the samples the same on every run.
    std::vector<int16_t> noise;
    uint32_t state = 12345;
    for (int i = 0; i < 2 * 44100; ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits range from 0 to 65535; divided by 4 and shifted they become -8192 to
        // 8191, a quarter of full scale.
        noise.push_back(static_cast<int16_t>(static_cast<int32_t>(state >> 16) / 4 - 8192));
    }
    Bytes ogg = makeOgg(noise, 1, 44100);
    auto pages = oggPages(ogg);
    ASSERT_GE(pages.size(), 6u);
    // The pages found have to cover the file to its last byte; otherwise the walk stopped early
    // and the page removed would not be the middle one.
    ASSERT_EQ(ogg.size(), pages.back().first + pages.back().second);
    const auto lost = pages[pages.size() / 2];
    // The page is cut out whole, header included, so the remaining pages are intact and only their
    // sequence has a gap.
    Bytes damaged(ogg.begin(), ogg.begin() + static_cast<long>(lost.first));
    damaged.insert(damaged.end(), ogg.begin() + static_cast<long>(lost.first + lost.second), ogg.end());

    Bytes whole = readAll(*reader(ogg, AudioReader::FORMAT_OGG));
    ASSERT_EQ(noise.size() * 2, whole.size());
    auto r = reader(damaged, AudioReader::FORMAT_OGG);
    Bytes all;
    ASSERT_NO_THROW(all = readAll(*r));
    // The lost page's samples are gone; the data before the gap, and the data once
    // decoding has resumed after it, are those of the whole stream.
    EXPECT_NE(whole, all);
    ASSERT_GT(all.size(), whole.size() * 3 / 4);
    const long edge = 8192;
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + edge, all.begin()));
    // Compared from the end backwards, because the damaged stream is shorter and its offsets after
    // the gap no longer match. An edge of 8192 bytes is 4096 mono samples.
    EXPECT_TRUE(std::equal(whole.end() - edge, whole.end(), all.end() - edge));
}

TEST(OggReader, DamagedPagesNeverReadOutOfBounds) {
    Bytes ogg = makeOgg(sine(440, 22050, 22050, 1, 0.5), 1, 22050);
    // Starts a quarter of the way in and moves on by a seventh of the file, which damages a
    // different place in a fresh copy on each turn.
    for (size_t at = ogg.size() / 4; at < ogg.size(); at += ogg.size() / 7) {
        Bytes damaged = ogg;
        // XOR with a non-zero value changes each byte it touches, and the bound keeps the 64-byte
        // patch inside the file.
        for (size_t i = at; i < std::min(at + 64, damaged.size()); ++i) damaged[i] ^= 0x5A;
        try {
            auto r = reader(damaged, AudioReader::FORMAT_OGG);
            Bytes buf(4096);
            // Stops at the first short read. The samples are not compared, since damaged audio has
            // no expected value; the reads only have to come to an end or leave through the
            // exception below.
            for (int offset = 0, n = 4096; n == 4096; offset += n) n = r->read(buf.data(), offset, 4096);
        } catch (const io::IOException&) {
            // A damaged stream may fail; it must fail as an io::IOException.
        }
    }
}
