// SPDX-License-Identifier: ISC
// MP3 inputs whose Xing header counts other bytes than the stream has. libmpg123 remarks on that
// on standard error ("fuzzy seeking may be even more fuzzy"), which is nothing to vibrato-host,
// which never seeks; only audio left unread is worth a word of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

constexpr int kRate = 44100;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// The byte count of the Xing or Info tag that our MP3 writer puts in the first frame: after the
// tag's name come its flags (frames, bytes, table of contents and quality: 0xF), then the
// frame count, then the byte count.
size_t ByteCountAt(const std::string& mp3) {
    size_t tag = mp3.find("Xing");
    if (tag == std::string::npos) tag = mp3.find("Info");
    EXPECT_NE(tag, std::string::npos);
    EXPECT_EQ(mp3.substr(tag + 4, 4), std::string("\0\0\0\x0F", 4));
    return tag + 12;
}

uint32_t ByteCount(const std::string& mp3) {
    const size_t at = ByteCountAt(mp3);
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count = count << 8 | static_cast<unsigned char>(mp3[at + i]);
    return count;
}

std::string WithByteCount(std::string mp3, uint32_t count) {
    const size_t at = ByteCountAt(mp3);
    for (int i = 0; i < 4; ++i) mp3[at + i] = static_cast<char>(count >> (24 - 8 * i));
    return mp3;
}

// An ID3v2.4 tag of `size` bytes after its header, all padding.
std::string Id3v2Tag(uint32_t size) {
    std::string tag("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7F);
    return tag + std::string(size, '\0');
}

class MpegInputTest : public HostTest {
  protected:
    std::string Mp3(int64_t frames) {
        WriteAudio(Path("made.mp3"), Tones(2, kRate, frames), kMp3);
        const std::string bytes = ReadWholeFile(Path("made.mp3"));
        std::filesystem::remove(Path("made.mp3"));
        return bytes;
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(MpegInputTest, ByteCountsOffTheStreamSayNothingAndAudioLeftUnreadIsNamed) {
    const std::string mp3 = Mp3(kRate);
    ASSERT_EQ(ByteCount(mp3), mp3.size()) << "the writer counts the whole stream";
    const std::string other(mp3.size() / 5, 'x');
    const struct {
        const char* name;
        std::string bytes;
        std::string warning;  // after "vibrato-host: warning: <path>: "
    } rows[] = {
        {"a byte count a third too large", WithByteCount(mp3, mp3.size() * 4 / 3), ""},
        {"a byte count a third too small", WithByteCount(mp3, mp3.size() * 2 / 3), ""},
        {"other data after the stream", mp3 + other, ""},
        {"other data after the stream and an ID3v2 tag before it", Id3v2Tag(4000) + mp3 + other,
         ""},
        {"two files joined", mp3 + mp3,
         "1.0 s of MPEG audio follow the 1.0 s its Xing header counts (files joined?); only the "
         "first 1.0 s are processed"},
        {"three files joined behind an ID3v2 tag", Id3v2Tag(4000) + mp3 + mp3 + mp3,
         "2.1 s of MPEG audio follow the 1.0 s its Xing header counts (files joined?); only the "
         "first 1.0 s are processed"},
    };
    Write("alone.mp3", mp3);
    ASSERT_EQ(Run({"process", Path("alone.mp3"), Path("alone.wav"), "-q"}).err, "");
    const int64_t aloneFrames = ReadAudio(Path("alone.wav")).frames();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write("in.mp3", row.bytes);
        const std::string expected =
            row.warning.empty()
                ? ""
                : "vibrato-host: warning: " + Path("in.mp3").string() + ": " + row.warning + "\n";
        // One file, and the same file in a batch, which also opens it to count the frames of all.
        const HostResult one = Run({"process", Path("in.mp3"), Path("out.wav"), "-q"});
        EXPECT_EQ(one.exitCode, 0);
        EXPECT_EQ(one.err, expected);
        EXPECT_EQ(ReadAudio(Path("out.wav")).frames(), aloneFrames);
        const HostResult batch =
            Run({"process", Path("in.mp3"), "-o", Path("batch"), "--format", "wav", "-q"});
        EXPECT_EQ(batch.exitCode, 0);
        EXPECT_EQ(batch.err, expected);
        EXPECT_EQ(ReadAudio(Path("batch/in.wav")).frames(), aloneFrames);
    }
}

// The header sits after the first frame's side information, whose size depends on the MPEG
// version and the channels: in each layout it is found, so a file cut in half is refused.
TEST_F(MpegInputTest, TheHeaderIsFoundInEveryLayout) {
    const struct {
        const char* name;
        int rate;
        int channels;
    } layouts[] = {{"MPEG 1 mono", 44100, 1},
                   {"MPEG 2 stereo", 22050, 2},
                   {"MPEG 2 mono", 16000, 1},
                   {"MPEG 2.5 mono", 8000, 1}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        WriteAudio(Path("in.mp3"), Tones(layout.channels, layout.rate, layout.rate), kMp3);
        const std::string whole = ReadWholeFile(Path("in.mp3"));
        Write("in.mp3", whole.substr(0, whole.size() / 2));
        const HostResult result = Run({"process", Path("in.mp3"), Path("out.wav"), "-q"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("is truncated: its header promises"), std::string::npos)
            << result.err;
    }
}

// Without a Xing or Info header the decoder does not know the length, and libsndfile stops
// reading at its estimate from the first frame's bit rate, which for a variable rate is anything.
// Such a file is read to its end: one whose header was lost, and one that vibrato-host itself
// wrote into a FIFO, where the header cannot be written once the stream is done.
TEST_F(MpegInputTest, AnMp3WithoutXingHeaderIsReadToItsEnd) {
    constexpr int64_t kFrames = 3 * kRate;
    std::string untagged = Mp3(kFrames);
    untagged.replace(ByteCountAt(untagged) - 12, 4, "....");
    WriteAudio(Path("in.wav"), Tones(2, kRate, kFrames), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = ReadWholeFile(Path("fifo")); });
    const HostResult written =
        Run({"process", Path("in.wav"), Path("fifo"), "--format", "mp3", "-q"});
    reader.join();
    ASSERT_EQ(written.exitCode, 0) << written.err;
    ASSERT_EQ(piped.find("Xing"), std::string::npos) << "the FIFO's stream has no header";

    for (const auto& [name, bytes] : {std::pair{"the header's name blanked", untagged},
                                      std::pair{"written into a FIFO", piped}}) {
        SCOPED_TRACE(name);
        Write("in.mp3", bytes);
        const HostResult result =
            Run({"process", Path("in.mp3"), Path("out.wav"), "--no-tail", "-q"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        // Without the header nothing says what to trim: the encoder's delay and padding and the
        // blanked header's own frame come out too, at most three frames of 1152.
        const int64_t frames = ReadAudio(Path("out.wav")).frames();
        EXPECT_GE(frames, kFrames);
        EXPECT_LE(frames, kFrames + 3 * 1152);
    }
}

}  // namespace
}  // namespace hosttest
