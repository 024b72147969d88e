// SPDX-License-Identifier: ISC
// Presets in the three places the plug-in knows, and from the command line: saved, shown, and
// used by process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/host/AudioFixtures.h"
#include "tests/host/DirectPlugin.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

constexpr int kRate = 44100;

// What `preset show` prints for Frequency 230, Amplitude 80, Depth 20.
const char kShownSlow[] = "rate:  2.3 Hz\nmix:   80 % wet\ndepth: 20 (2.42 ms)\n";

class PresetTest : public HostTest {
  protected:
    HostResult Save(const std::string& target, std::vector<std::string> source) {
        source.insert(source.begin(), {"preset", "save", target});
        return Run(source);
    }
    HostResult Show(const std::string& source) { return Run({"preset", "show", source}); }

    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
};

TEST_F(PresetTest, SavedPresetsShowAsSavedInEveryPlace) {
    const std::string targets[] = {
        Path("presets.ini").string() + "#Slow", "HKEY_CURRENT_USER\\Software\\Vibrato\\Slow",
        "HKLM\\Software\\Vibrato\\Slow",        Path("new.xml").string(),
        Path("new.xml").string() + "#Other",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const HostResult saved = Save(target, {"--rate", "2.3", "--mix", "80", "--depth", "20"});
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        const HostResult shown = Show(target);
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.out, kShownSlow);
    }
    EXPECT_EQ(ReadWholeFile(Path("presets.ini")),
              "[Slow]\r\nFrequency=230\r\nAmplitude=80\r\nDepth=20\r\n");
    EXPECT_EQ(ReadWholeFile(Path("new.xml")),
              "<?xml version=\"1.0\"?>\n"
              "<Preset>\n"
              "  <Frequency Value=\"230\" />\n"
              "  <Amplitude Value=\"80\" />\n"
              "  <Depth Value=\"20\" />\n"
              "  <Other>\n"
              "    <Frequency Value=\"230\" />\n"
              "    <Amplitude Value=\"80\" />\n"
              "    <Depth Value=\"20\" />\n"
              "  </Other>\n"
              "</Preset>\n");
}

TEST_F(PresetTest, SaveCopiesFromAnotherPlace) {
    ASSERT_EQ(
        Save("HKCU\\Software\\Vibrato\\Slow", {"--rate", "2.3", "--mix", "80", "--depth", "20"})
            .exitCode,
        0);
    const std::string ini = Path("copy.ini").string() + "#Copy";
    const std::string xml = Path("copy.xml").string();
    EXPECT_EQ(Save(ini, {"--from", "HKCU\\Software\\Vibrato\\Slow"}).exitCode, 0);
    EXPECT_EQ(Save(xml, {"--preset", Path("copy.ini"), "--section", "copy"}).exitCode, 0);
    EXPECT_EQ(Show(xml).out, kShownSlow);
    // Nothing given: the defaults of a preset file.
    EXPECT_EQ(Save(ini, {}).exitCode, 0);
    EXPECT_EQ(Show(ini).out, "rate:  10 Hz\nmix:   100 % wet\ndepth: 50 (9.77 ms)\n");
}

// The plug-in's children go into the XML file where they belong; everything else stays.
TEST_F(PresetTest, XmlSaveKeepsTheRestOfTheFile) {
    WriteFile(
        "song.xml",
        "<?xml version=\"1.0\"?>\n"
        "<!-- edited by hand -->\n"
        "<song title=\"Tune\">\n"
        "  <track n=\"1\">\n"
        "    <Vibrato mode=\"on\"><frequency Value=\"123\" extra=\"kept\"/><Other/></Vibrato>\n"
        "  </track>\n"
        "</song>\n");
    const HostResult saved = Save(Path("song.xml").string() + "#vibrato",
                                  {"--rate", "2.3", "--mix", "80", "--depth", "20"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(ReadWholeFile(Path("song.xml")),
              "<?xml version=\"1.0\"?>\n"
              "<!-- edited by hand -->\n"
              "<song title=\"Tune\">\n"
              "  <track n=\"1\">\n"
              "    <Vibrato mode=\"on\">\n"
              "      <frequency Value=\"230\" extra=\"kept\" />\n"
              "      <Other />\n"
              "      <Amplitude Value=\"80\" />\n"
              "      <Depth Value=\"20\" />\n"
              "    </Vibrato>\n"
              "  </track>\n"
              "</song>\n");
    // Without a name, the element that holds the parameters is found.
    EXPECT_EQ(Show(Path("song.xml")).out, kShownSlow);
}

TEST_F(PresetTest, ProcessUsesThePresetFromEverySource) {
    ASSERT_EQ(
        Save(Path("p.ini").string() + "#Slow", {"--rate", "2.3", "--mix", "80", "--depth", "20"})
            .exitCode,
        0);
    ASSERT_EQ(Save("HKCU\\Software\\Vibrato\\Slow", {"--from", Path("p.ini").string() + "#Slow"})
                  .exitCode,
              0);
    ASSERT_EQ(Save(Path("p.xml"), {"--from", Path("p.ini").string() + "#Slow"}).exitCode, 0);
    WriteAudio(Path("in.wav"), Tones(2, kRate, 30000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Audio input = ReadAudio(Path("in.wav"));
    // Frequency 230, Amplitude 80, Depth 20 in the record.
    const Audio reference =
        ProcessDirectly(input, 0, RecordParameters{230 / 100.0, (100 - 80) / 100.0, 20});

    const std::vector<std::string> sources[] = {
        {"--preset", Path("p.ini"), "--section", "SLOW"},
        {"--registry", "HKEY_CURRENT_USER\\Software\\Vibrato\\Slow"},
        {"--preset-xml", Path("p.xml")},
        {"--rate", "2.3", "--mix", "80", "--depth", "20"},
    };
    for (const std::vector<std::string>& source : sources) {
        SCOPED_TRACE(source[0]);
        std::vector<std::string> args{"process", Path("in.wav"), Path("out.wav"), "--no-tail"};
        args.insert(args.end(), source.begin(), source.end());
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("rate 2.3 Hz, mix 80 % wet, depth 20"), std::string::npos)
            << result.out;
        const Audio output = ReadAudio(Path("out.wav"));
        EXPECT_EQ(output.frames(), input.frames());
        ExpectPrefixOf(output, reference, 0.0);
    }
}

// The tail at the extremes of depth: all of the delayed signal, and no more than the longest
// delay there is (100 ms).
TEST_F(PresetTest, TailFollowsTheDepth) {
    WriteAudio(Path("in.wav"), Tones(1, kRate, 10000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Audio input = ReadAudio(Path("in.wav"));
    struct Case {
        const char* depth;
        const char* rate;
        RecordParameters parameters;
    };
    const Case cases[] = {{"1", "10", {10.0, 0.0, 1}},
                          {"100", "10", {10.0, 0.0, 100}},
                          {"100", "0.1", {0.1, 0.0, 100}}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string("depth ") + row.depth + ", rate " + row.rate);
        const HostResult result = Run({"process", Path("in.wav"), Path("out.wav"), "--depth",
                                       row.depth, "--rate", row.rate, "--mix", "100"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const Audio output = ReadAudio(Path("out.wav"));
        const Audio reference = ProcessDirectly(input, kRate / 5, row.parameters);
        ExpectPrefixOf(output, reference, 0.0);
        EXPECT_GT(output.frames(), LastSoundingFrame(reference));
        EXPECT_LE(output.frames(), input.frames() + kRate / 10 + 4);
    }
}

TEST_F(PresetTest, PresetsThatCannotBeReadOrWritten) {
    WriteFile("bad.xml", "<song><Vibrato></song>");
    WriteFile("p.ini", "[Other]\r\nDepth=3\r\n");
    // Well-formed, but nested deeper than any preset: a tree that deep must not exhaust the stack.
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    deep += "<Depth Value=\"3\"/>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    WriteFile("deep.xml", deep);
    // Not well-formed either: an attribute given twice, which a write-back could not keep apart.
    WriteFile("twice.xml", "<Preset><Depth Value=\"8\" Value=\"7\"/></Preset>");
    // Well-formed, but larger than any preset: holding it as a tree would take gigabytes.
    WriteFile("large.xml", "<Preset><!--" + std::string(8 * 1024 * 1024, 'x') +
                               "--><Depth Value=\"3\"/></Preset>");
    WriteAudio(Path("in.wav"), Tones(1, kRate, 1000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"malformed XML, shown", {"preset", "show", Path("bad.xml")}, "not well-formed"},
        {"malformed XML, saved into",
         {"preset", "save", Path("bad.xml"), "--depth", "3"},
         "not well-formed"},
        {"malformed XML, processed",
         {"process", Path("in.wav"), Path("out.wav"), "--preset-xml", Path("bad.xml")},
         "not well-formed"},
        {"deeply nested XML, shown", {"preset", "show", Path("deep.xml")}, "nested"},
        {"deeply nested XML, saved into",
         {"preset", "save", Path("deep.xml"), "--depth", "3"},
         "nested"},
        {"an attribute given twice, saved into",
         {"preset", "save", Path("twice.xml"), "--depth", "3"},
         "twice"},
        {"an XML file larger than any preset, shown",
         {"preset", "show", Path("large.xml")},
         "larger than 8 MiB"},
        {"an XML file larger than any preset, saved into",
         {"preset", "save", Path("large.xml"), "--depth", "3"},
         "larger than 8 MiB"},
        {"missing XML element", {"preset", "show", Path("p.xml").string() + "#None"}, "p.xml"},
        {"missing INI section",
         {"process", Path("in.wav"), Path("out.wav"), "--preset", Path("p.ini"), "--section", "x"},
         "no section [x]"},
        {"missing INI file", {"preset", "show", Path("none.ini").string() + "#x"}, "cannot read"},
        {"missing registry key", {"preset", "show", "HKCU\\Software\\None"}, "no key"},
        {"INI file in a missing folder",
         {"preset", "save", Path("none/p.ini").string() + "#x", "--depth", "3"},
         "cannot write"},
        {"XML file in a missing folder",
         {"preset", "save", Path("none/p.xml").string(), "--depth", "3"},
         "cannot write"},
    };
    const std::vector<std::string> before = Listing();
    const std::string badXml = ReadWholeFile(Path("bad.xml"));
    const std::string ini = ReadWholeFile(Path("p.ini"));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const HostResult result = Run(row.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(Listing(), before);
        EXPECT_EQ(ReadWholeFile(Path("bad.xml")), badXml);
        EXPECT_EQ(ReadWholeFile(Path("p.ini")), ini);
    }
}

TEST_F(PresetTest, ADamagedRegistryStoreIsReported) {
    WriteFile("machine/registry.db", std::string(4096, 'x'));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"preset", "show", "HKCU\\Software\\Vibrato"},
          {"preset", "save", "HKCU\\Software\\Vibrato", "--depth", "3"}}) {
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(Path("machine/registry.db").string() + " is damaged"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("error 1009"), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadWholeFile(Path("machine/registry.db")), std::string(4096, 'x'));
}

TEST_F(PresetTest, PresetOptionsThatDoNotGoTogether) {
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"preset", "show", "--preset", "a.ini"},
             {"preset", "show", "--section", "x"},
             {"preset", "show", "--registry", "HKCU\\A", "--rate", "2"},
             {"preset", "show", "--registry", "HKXX\\A"},
             {"preset", "show", "--rate", "20"},
             {"preset", "show", "--mix", "101"},
             {"preset", "show", "--depth", "0"},
             {"preset", "save", "a.ini"},
             {"preset", "save", "a.ini#s", "--from", "b.xml", "--depth", "3"},
             {"process", "in.wav", "out.wav", "--preset-xml", "a.xml", "--registry", "HKCU\\A"},
         }) {
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << args[2];
        EXPECT_NE(result.err, "");
    }
}

}  // namespace
}  // namespace hosttest
