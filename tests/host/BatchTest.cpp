// SPDX-License-Identifier: ISC
// `process IN... -o DIR` and the output format options: every file written as the one-file
// command writes it, failures reported and survived, formats chosen as asked.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

constexpr int kRate = 44100;
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// The same format and the same samples; the bytes may differ in the time stamp of the PEAK chunk.
void ExpectSameAudio(const std::filesystem::path& actual, const std::filesystem::path& expected) {
    SF_INFO actualInfo{}, expectedInfo{};
    const Audio a = ReadAudio(actual, &actualInfo);
    const Audio b = ReadAudio(expected, &expectedInfo);
    EXPECT_EQ(actualInfo.format, expectedInfo.format);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_GT(a.frames(), 0);
}

class BatchTest : public HostTest {
  protected:
    void WriteInputs(const std::vector<std::string>& names) {
        std::filesystem::create_directories(Path("in"));
        int channels = 1;
        for (const std::string& name : names) {
            WriteAudio(Path("in/" + name), Tones(channels, kRate, 20000 + 1000 * channels),
                       kFloatWav);
            channels = channels % 8 + 1;
        }
    }
    std::vector<std::string> Inputs(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(Path("in/" + name).string());
        return paths;
    }
    static std::vector<std::string> Concat(std::vector<std::string> a,
                                           const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(BatchTest, EveryFileIsWhatTheOneFileCommandWrites) {
    const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
    WriteInputs(names);
    const HostResult batch = Run(Concat(Concat({"process"}, Inputs(names)),
                                        {"-o", Path("out").string(), "-j", "3", "--rate", "2.3"}));
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_NE(batch.out.find("5 of 5 files written"), std::string::npos) << batch.out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const HostResult single = Run({"process", Path("in/" + name).string(),
                                       Path("single-" + name).string(), "--rate", "2.3", "-q"});
        ASSERT_EQ(single.exitCode, 0) << single.err;
        ExpectSameAudio(Path("out/" + name), Path("single-" + name));
    }
    // Nothing but the outputs: no temporary file is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
        ++entries;
    }
    EXPECT_EQ(entries, names.size());
}

// Without -j, a batch runs a worker per core it may run on, not per core of the machine: under
// an affinity of one CPU (as `taskset -c 0` or a container's cpuset gives), one at a time.
TEST_F(BatchTest, WorkersFollowTheCoresTheProcessMayUse) {
    const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav"};
    WriteInputs(names);
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof saved, &saved));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    const HostResult batch =
        Run(Concat(Concat({"process"}, Inputs(names)), {"-o", Path("out").string()}));
    ASSERT_EQ(0, sched_setaffinity(0, sizeof saved, &saved));
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_NE(batch.out.find("3 of 3 files written"), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find(", 1 at a time"), std::string::npos) << batch.out;
}

// A cgroup with a CPU quota of one CPU, created beside the test process's own (cgroup v1's cpu
// hierarchy or v2), which holds the test process while it lives. Not made (made() false) where
// the cgroup file system cannot be written, as for anyone but root.
class OneCpuQuota {
  public:
    OneCpuQuota() {
        namespace fs = std::filesystem;
        for (const auto& [mount, unified] :
             {std::pair<std::string, bool>{"/sys/fs/cgroup/cpu", false},
              {"/sys/fs/cgroup/cpu,cpuacct", false},
              {"/sys/fs/cgroup", true},
              {"/sys/fs/cgroup/unified", true}}) {
            const std::string parent = mount + OwnGroup(unified);
            if (!fs::exists(parent + (unified ? "/cpu.max" : "/cpu.cfs_quota_us")) &&
                !(unified && fs::exists(parent + "/cgroup.subtree_control"))) {
                continue;
            }
            const std::string group = parent + "/vibrato-test-" + std::to_string(getpid());
            std::error_code error;
            if (!fs::create_directory(group, error)) continue;
            const bool limited = unified ? Write(group + "/cpu.max", "100000 100000")
                                         : Write(group + "/cpu.cfs_period_us", "100000") &&
                                               Write(group + "/cpu.cfs_quota_us", "100000");
            if (limited && Write(group + "/cgroup.procs", std::to_string(getpid()))) {
                parent_ = parent;
                group_ = group;
                return;
            }
            fs::remove(group, error);
        }
    }
    ~OneCpuQuota() {
        if (group_.empty()) return;
        Write(parent_ + "/cgroup.procs", std::to_string(getpid()));
        std::error_code error;
        std::filesystem::remove(group_, error);
    }
    bool made() const { return !group_.empty(); }

  private:
    static std::string OwnGroup(bool unified) {
        std::ifstream groups("/proc/self/cgroup");
        for (std::string line; std::getline(groups, line);) {
            const size_t first = line.find(':'), second = line.find(':', first + 1);
            if (second == std::string::npos) continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const bool cpu = (',' + controllers + ',').find(",cpu,") != std::string::npos;
            if (unified ? controllers.empty() : cpu) {
                const std::string path = line.substr(second + 1);
                return path == "/" ? "" : path;
            }
        }
        return "";
    }
    static bool Write(const std::string& path, const std::string& text) {
        std::ofstream file(path);
        file << text;
        file.close();
        return !file.fail();
    }
    std::string parent_, group_;
};

// Nor per core of the affinity mask where a CPU quota allows fewer (a container run with --cpus,
// systemd's CPUQuota): under a quota of one CPU, one at a time.
TEST_F(BatchTest, WorkersFollowTheProcessesCpuQuota) {
    const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav"};
    WriteInputs(names);
    HostResult batch;
    {
        const OneCpuQuota quota;
        if (!quota.made()) GTEST_SKIP() << "no cgroup with a CPU quota can be made here";
        batch = Run(Concat(Concat({"process"}, Inputs(names)), {"-o", Path("out").string()}));
    }
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_NE(batch.out.find("3 of 3 files written"), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find(", 1 at a time"), std::string::npos) << batch.out;
}

TEST_F(BatchTest, AFailedFileIsReportedAndTheOthersAreWritten) {
    WriteInputs({"good1.wav", "good2.wav"});
    {
        std::FILE* junk = std::fopen(Path("in/junk.wav").c_str(), "w");
        std::fputs("not audio", junk);
        std::fclose(junk);
    }
    const std::vector<std::string> inputs =
        Inputs({"good1.wav", "junk.wav", "missing.wav", "good2.wav"});
    const HostResult result =
        Run(Concat(Concat({"process"}, inputs), {"-o", Path("out").string(), "-j", "2"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(inputs[1] + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(inputs[2] + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2 of 4 files failed"), std::string::npos) << result.err;
    // When none is written, the summary says so.
    const HostResult none = Run({"process", inputs[1], inputs[2], "-o", Path("none").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("all 2 files failed; nothing was written"), std::string::npos)
        << none.err;
    // The good files are whole: as the one-file command writes them.
    ASSERT_EQ(Run({"process", inputs[0], Path("single.wav").string(), "-q"}).exitCode, 0);
    ExpectSameAudio(Path("out/good1.wav"), Path("single.wav"));
    EXPECT_TRUE(std::filesystem::exists(Path("out/good2.wav")));
    EXPECT_FALSE(std::filesystem::exists(Path("out/junk.wav")));
    EXPECT_FALSE(std::filesystem::exists(Path("out/missing.wav")));
}

TEST_F(BatchTest, UsageErrorsWriteNothing) {
    WriteInputs({"a.wav"});
    std::filesystem::create_directories(Path("in/sub"));
    WriteAudio(Path("in/sub/a.wav"), Tones(1, kRate, 1000), kFloatWav);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const std::string a = Path("in/a.wav").string();
    const Row rows[] = {
        {"three names without -o", {"process", a, a, a}, 2, "IN... -o DIR"},
        {"one name without -o", {"process", a}, 2, "IN... -o DIR"},
        {"two inputs, one output name",
         {"process", a, Path("in/sub/a.wav").string(), "-o", Path("out").string()},
         1,
         "would both be written to"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HostResult result = Run(row.args);
        EXPECT_EQ(result.exitCode, row.exitCode);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out/a.wav")));
    }
}

// A link in the output folder can lead an output onto an input, or two outputs onto one file:
// such a batch writes nothing, and every input, link and file is left as it was.
TEST_F(BatchTest, LinksThatMakeAnOutputAnInputOrTwoOutputsOneFileWriteNothing) {
    namespace fs = std::filesystem;
    struct Row {
        const char* name;
        std::vector<std::string> inputs;                         // under in/
        std::vector<std::pair<std::string, std::string>> links;  // out/NAME -> target
        std::vector<std::string> existing;                       // files already in out/
        const char* message;
    };
    const Row rows[] = {
        {"an output linked to another input",
         {"x.wav", "y.wav"},
         {{"y.wav", "../in/x.wav"}},
         {},
         "is the input"},
        {"an output linked to its own input",
         {"x.wav"},
         {{"x.wav", "../in/x.wav"}},
         {},
         "is the input"},
        {"an output linked by absolute path to an input",
         {"x.wav", "y.wav"},
         {{"y.wav", "ABS:in/x.wav"}},
         {},
         "is the input"},
        {"two outputs, one through a link to the other's new name",
         {"a.wav", "b.wav"},
         {{"a.wav", "b.wav"}},
         {},
         "would both be written to"},
        {"two outputs, one through a link to the other's old file",
         {"a.wav", "b.wav"},
         {{"a.wav", "b.wav"}},
         {"b.wav"},
         "would both be written to"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(Path("in"));
        fs::remove_all(Path("out"));
        WriteInputs(row.inputs);
        fs::create_directories(Path("out"));
        for (const std::string& name : row.existing) std::ofstream(Path("out/" + name)) << "old";
        for (const auto& [name, target] : row.links) {
            const std::string to =
                target.starts_with("ABS:") ? Path(target.substr(4)).string() : target;
            fs::create_symlink(to, Path("out/" + name));
        }
        std::vector<std::string> before;
        for (const std::string& input : Inputs(row.inputs)) before.push_back(ReadWholeFile(input));
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(Path("out"))) {
                names.push_back(entry.path().filename().string());
            }
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::vector<std::string> outBefore = listing();

        const HostResult result =
            Run(Concat(Concat({"process", "-q"}, Inputs(row.inputs)), {"-o", Path("out")}));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        for (size_t i = 0; i < row.inputs.size(); ++i) {
            EXPECT_TRUE(ReadWholeFile(Inputs(row.inputs)[i]) == before[i])
                << row.inputs[i] << " changed";
        }
        EXPECT_EQ(listing(), outBefore);
        for (const std::string& name : row.existing) {
            EXPECT_EQ(ReadWholeFile(Path("out/" + name)), "old");
        }
    }
}

TEST_F(BatchTest, TheOutputFormatIsTheOneAskedFor) {
    WriteAudio(Path("float.wav"), Tones(2, kRate, 30000), kFloatWav);
    struct Row {
        const char* name;
        const char* output;
        std::vector<std::string> options;
        int format;  // expected; 0: refused
        const char* message;
    };
    const Row rows[] = {
        {"the input's format for an unknown name", "out.data", {}, kFloatWav, ""},
        {"the container of OUT's extension, its usual encoding",
         "out.flac",
         {},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         ""},
        {"--format over the extension",
         "out.wav",
         {"--format", "aiff"},
         SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
         ""},
        {"--encoding", "out.wav", {"--encoding", "16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, ""},
        {"Ogg Vorbis with a compression level",
         "out.ogg",
         {"--compression", "0.2"},
         SF_FORMAT_OGG | SF_FORMAT_VORBIS,
         ""},
        {"MP3 at the top of the compression range",
         "out.mp3",
         {"--compression", "1"},
         SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
         ""},
        {"MP3 at the bottom of the compression range",
         "out.mp3",
         {"--compression", "0"},
         SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
         ""},
        {"an encoding the container cannot hold",
         "out.flac",
         {"--encoding", "float"},
         0,
         "it can hold: s8, 16, 24"},
        {"an unknown container", "out.wav", {"--format", "mp4"}, 0, "use one of wav,"},
        {"compression of an uncompressed format",
         "out.wav",
         {"--compression", "0.5"},
         0,
         "--compression does not apply"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"process", Path("float.wav").string(),
                                         Path(row.output).string(), "-q"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const HostResult result = Run(args);
        if (row.format == 0) {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
            EXPECT_FALSE(std::filesystem::exists(Path(row.output)));
            continue;
        }
        ASSERT_EQ(result.exitCode, 0) << result.err;
        SF_INFO info{};
        const Audio output = ReadAudio(Path(row.output), &info);
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.channels, 2);
        std::filesystem::remove(Path(row.output));
    }
}

// An input's encoding that the output's container cannot really hold (MP3 passes libsndfile's
// format check inside WAV, but no file opens so) gives way to the container's usual one, and
// asking for it is refused with what the container holds.
TEST_F(BatchTest, AnEncodingTheContainerCannotWriteIsNotKept) {
    WriteAudio(Path("in.mp3"), Tones(2, kRate, 30000), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const HostResult kept =
        Run({"process", Path("in.mp3").string(), Path("out.wav").string(), "-q"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    SF_INFO info{};
    ReadAudio(Path("out.wav"), &info);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);

    const HostResult asked = Run({"process", Path("in.mp3").string(), Path("asked.wav").string(),
                                  "-q", "--encoding", "mp3"});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_NE(asked.err.find("it can hold: u8, 16, 24, 32, float, double, ulaw, alaw"),
              std::string::npos)
        << asked.err;
    EXPECT_FALSE(std::filesystem::exists(Path("asked.wav")));
}

TEST_F(BatchTest, FlacCompressionTradesSizeForSpeed) {
    WriteAudio(Path("in.wav"), Tones(2, kRate, 88200), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (const char* level : {"0", "1"}) {
        const HostResult result = Run({"process", Path("in.wav").string(),
                                       Path(std::string("out") + level + ".flac").string(),
                                       "--compression", level, "-q"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    EXPECT_LT(std::filesystem::file_size(Path("out1.flac")),
              std::filesystem::file_size(Path("out0.flac")));
    // Lossless either way: the same samples.
    EXPECT_EQ(ReadAudio(Path("out0.flac")).samples, ReadAudio(Path("out1.flac")).samples);
}

}  // namespace
}  // namespace hosttest
