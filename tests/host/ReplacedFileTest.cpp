// SPDX-License-Identifier: ISC
// Every file the host writes over (the output of process, an XML preset, an INI preset) follows
// one rule: links are followed, a regular file is replaced keeping its mode and owner, read-only
// files and folders are refused, and devices and FIFOs are written through by process and refused
// by the preset saves, never replaced by a regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

struct Writer {
    const char* name;
    const char* file;      // the target's name in the test folder
    const char* old;       // what an existing target holds, acceptable to the writer
    const char* expected;  // a piece of what it writes
    bool writesThroughDevices;
};
const Writer kWriters[] = {
    {"process", "out.flac", "old", "fLaC", true},
    {"XML preset", "p.xml", "<Preset/>", "<Depth Value=\"3\"", false},
    {"INI preset", "p.ini", "[S]\r\n", "Depth=3", false},
    {"LV2 preset", "p.ttl", "old", "pset:Preset", false},
};

class ReplacedFileTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        WriteAudio(Path("in.flac"), Tones(2, 44100, 4000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        std::ofstream(Path("source.ini"), std::ios::binary) << "[S]\r\nDepth=3\r\n";
    }
    HostResult Write(const Writer& writer, const std::string& target) {
        if (std::string(writer.name) == "process") {
            return Run({"process", Path("in.flac"), target, "--quiet"});
        }
        if (std::string(writer.name) == "LV2 preset") {
            return Run({"preset", "export-lv2", Path("source.ini").string() + "#S", target});
        }
        const std::string place = std::string(writer.name) == "INI preset" ? target + "#S" : target;
        return Run({"preset", "save", place, "--depth", "3"});
    }
    void Put(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(ReplacedFileTest, ALinkIsFollowedAndStays) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        std::filesystem::create_directory(Path("real"));
        Put(std::string("real/") + writer.file, writer.old);
        std::filesystem::create_symlink(std::string("real/") + writer.file, Path(writer.file));
        const HostResult result = Write(writer, Path(writer.file));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(std::filesystem::is_symlink(Path(writer.file)));
        EXPECT_NE(ReadWholeFile(Path("real") / writer.file).find(writer.expected),
                  std::string::npos);
        // A link to a file not there yet makes it where the link points.
        std::filesystem::remove(Path("real") / writer.file);
        EXPECT_EQ(Write(writer, Path(writer.file)).exitCode, 0);
        EXPECT_TRUE(std::filesystem::is_symlink(Path(writer.file)));
        EXPECT_TRUE(std::filesystem::is_regular_file(Path("real") / writer.file));
        std::filesystem::remove_all(Path("real"));
        std::filesystem::remove(Path(writer.file));
    }
}

TEST_F(ReplacedFileTest, ModeAndOwnerAreKept) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        Put(writer.file, writer.old);
        ASSERT_EQ(chmod(Path(writer.file).c_str(), 0640), 0);
        const bool privileged = geteuid() == 0;
        if (privileged) {
            ASSERT_EQ(chown(Path(writer.file).c_str(), 4321, 4322), 0);
        }
        const HostResult result = Write(writer, Path(writer.file));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        struct stat status {};
        ASSERT_EQ(stat(Path(writer.file).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        if (privileged) {
            EXPECT_EQ(status.st_uid, 4321u);
            EXPECT_EQ(status.st_gid, 4322u);
        }
        EXPECT_NE(ReadWholeFile(Path(writer.file)).find(writer.expected), std::string::npos);
    }
}

// Refused even for a privileged user, who could write it: nobody may.
TEST_F(ReplacedFileTest, AReadOnlyFileIsRefusedAndKept) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        Put(writer.file, writer.old);
        ASSERT_EQ(chmod(Path(writer.file).c_str(), 0444), 0);
        const std::vector<std::string> before = Listing();
        const HostResult result = Write(writer, Path(writer.file));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("read-only"), std::string::npos) << result.err;
        EXPECT_EQ(ReadWholeFile(Path(writer.file)), writer.old);
        EXPECT_EQ(Listing(), before);
    }
}

// The test holds the FIFO open at both ends, so that nothing blocks whatever the host does, and
// what the host writes through (a small file) waits in the pipe's buffer.
TEST_F(ReplacedFileTest, AFifoIsWrittenThroughByProcessAndRefusedByPresets) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        ASSERT_EQ(mkfifo(Path(writer.file).c_str(), 0600), 0);
        const int fifo = open(Path(writer.file).c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(fifo, 0);
        const HostResult result = Write(writer, Path(writer.file));
        std::string received;
        char bytes[4096];
        for (ssize_t got; (got = read(fifo, bytes, sizeof bytes)) > 0;) received.append(bytes, got);
        close(fifo);
        struct stat status {};
        ASSERT_EQ(lstat(Path(writer.file).c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        if (writer.writesThroughDevices) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(received.substr(0, 4), writer.expected);
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.err.find("a FIFO, not a regular file"), std::string::npos)
                << result.err;
            EXPECT_EQ(received, "");
        }
        std::filesystem::remove(Path(writer.file));
    }
}

// A device node of its own (as /dev/null), so that a regression replaces it and not the system's.
TEST_F(ReplacedFileTest, ADeviceIsNeverReplaced) {
    if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << strerror(errno);
    }
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        std::filesystem::create_symlink(Path("null"), Path(writer.file));
        const HostResult result = Write(writer, Path(writer.file));
        struct stat status {};
        ASSERT_EQ(lstat(Path("null").c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_TRUE(std::filesystem::is_symlink(Path(writer.file)));
        if (writer.writesThroughDevices) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.err.find("a character device"), std::string::npos) << result.err;
        }
        std::filesystem::remove(Path(writer.file));
    }
}

// /dev/stdout names whatever standard output is through links of the system's: here a regular
// file, which is written, not the link in /dev.
TEST_F(ReplacedFileTest, StandardOutputCanBeTheOutput) {
    const HostResult result = Run({"process", Path("in.flac"), "/dev/stdout", "--quiet"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 4), "fLaC");
    EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
}

}  // namespace
}  // namespace hosttest
