// SPDX-License-Identifier: ISC
// The CLAP plug-ins' state, through their own clap.state extension: CLAP hosts save a session's
// plug-in settings only through it, so a saved instance must come back with every parameter, and a
// chunk that is not ours (cut short, random, another plug-in's, hostile numbers) must leave every
// parameter within its range.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "clap/entry.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"

namespace {

using namespace std::string_literals;

void Nothing(const clap_host_t*) {}
void RescanNothing(const clap_host_t*, clap_param_rescan_flags) {}
void ClearNothing(const clap_host_t*, clap_id, clap_param_clear_flags) {}
// A state that moves the depth range moves the latency, which DPF then tells the host's latency
// extension without asking whether there is one.
const clap_host_latency_t kHostLatency = {Nothing};
const clap_host_params_t kHostParams = {RescanNothing, ClearNothing, Nothing};
const void* Extension(const clap_host_t*, const char* id) {
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kHostLatency;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kHostParams;
    return nullptr;
}
const clap_host_t kHost = {CLAP_VERSION_INIT, nullptr, "state test", "vibrato tests", "", "1",
                           Extension,         Nothing, Nothing,      Nothing};

struct Input {
    std::string bytes;
    size_t at = 0;
};
int64_t ReadInput(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* in = static_cast<Input*>(stream->ctx);
    const size_t n = std::min<size_t>(size, in->bytes.size() - in->at);
    std::memcpy(buffer, in->bytes.data() + in->at, n);
    in->at += n;
    return static_cast<int64_t>(n);
}
int64_t WriteOutput(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    static_cast<std::string*>(stream->ctx)->append(static_cast<const char*>(buffer), size);
    return static_cast<int64_t>(size);
}

struct Param {
    clap_id id;
    double min, max, value;
};

class ClapState : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        path_ = std::string(CLAP_DIR) + "/vibrato-" + GetParam() + ".clap";
        library_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library_) << dlerror();
        entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(library_, "clap_entry"));
        ASSERT_NE(nullptr, entry_);
        ASSERT_TRUE(entry_->init(path_.c_str()));
        factory_ =
            static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(nullptr, factory_);
    }
    void TearDown() override {
        if (entry_ != nullptr) entry_->deinit();
        if (library_ != nullptr) dlclose(library_);
    }

    const clap_plugin_t* Create() {
        const std::string id = "com.kelvora.vibrato."s + GetParam();
        const clap_plugin_t* plugin = factory_->create_plugin(factory_, &kHost, id.c_str());
        EXPECT_NE(nullptr, plugin);
        if (plugin != nullptr) {
            EXPECT_TRUE(plugin->init(plugin));
        }
        return plugin;
    }
    static const clap_plugin_state_t* State(const clap_plugin_t* plugin) {
        return static_cast<const clap_plugin_state_t*>(
            plugin->get_extension(plugin, CLAP_EXT_STATE));
    }
    static std::vector<Param> Params(const clap_plugin_t* plugin) {
        const auto* params = static_cast<const clap_plugin_params_t*>(
            plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        std::vector<Param> out;
        for (uint32_t i = 0; params != nullptr && i < params->count(plugin); ++i) {
            clap_param_info_t info{};
            params->get_info(plugin, i, &info);
            Param p{info.id, info.min_value, info.max_value, 0.0};
            params->get_value(plugin, info.id, &p.value);
            out.push_back(p);
        }
        return out;
    }
    static bool Load(const clap_plugin_t* plugin, const std::string& bytes) {
        Input in{bytes};
        const clap_istream_t stream{&in, ReadInput};
        return State(plugin)->load(plugin, &stream);
    }
    static std::string Save(const clap_plugin_t* plugin) {
        std::string bytes;
        const clap_ostream_t stream{&bytes, WriteOutput};
        EXPECT_TRUE(State(plugin)->save(plugin, &stream));
        return bytes;
    }

    // A new instance that loads `saved` comes back with the parameters of `set`.
    void ExpectRestored(const std::string& saved, const std::vector<Param>& set) {
        const clap_plugin_t* second = Create();
        ASSERT_NE(nullptr, second);
        EXPECT_TRUE(Load(second, saved));
        const std::vector<Param> restored = Params(second);
        EXPECT_EQ(set.size(), restored.size());
        for (size_t i = 0; i < std::min(set.size(), restored.size()); ++i) {
            EXPECT_EQ(static_cast<float>(set[i].value), static_cast<float>(restored[i].value)) << i;
        }
        second->destroy(second);
    }

    std::string path_;
    void* library_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

// What CLAP hosts list: the reverse-DNS ID, the LV2 plug-in's name and vendor, and the release's
// version (DPF's own descriptor left the version empty).
TEST_P(ClapState, TheDescriptorNamesThePluginAndItsVersion) {
    ASSERT_EQ(1u, factory_->get_plugin_count(factory_));
    const clap_plugin_descriptor_t* descriptor = factory_->get_plugin_descriptor(factory_, 0);
    ASSERT_NE(nullptr, descriptor);
    EXPECT_EQ("com.kelvora.vibrato."s + GetParam(), descriptor->id);
    EXPECT_EQ("Vibrato ("s + GetParam() + ")", descriptor->name);
    EXPECT_STREQ("Kelvora Ltd (CY)", descriptor->vendor);
    EXPECT_STREQ(RELEASE_VERSION, descriptor->version);
}

const std::string kBegin = "__dpf_parameters_begin__\0"s;
const std::string kEnd = "__dpf_parameters_end__\0\xfe"s;

// A parameter chunk as DPF writes one: symbol and value, each ended by a null.
std::string Chunk(std::initializer_list<std::pair<std::string, std::string>> values) {
    std::string bytes = kBegin;
    for (const auto& [symbol, value] : values) bytes += symbol + '\0' + value + '\0';
    return bytes + kEnd;
}

// A session saved with every control away from its default opens with the same values.
TEST_P(ClapState, ASavedInstanceComesBackWithEveryParameter) {
    const clap_plugin_t* first = Create();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, State(first)) << "no clap.state: a CLAP host cannot save the settings";
    ASSERT_TRUE(Load(first, Chunk({{"rate", "2.37"},
                                   {"mix", "70"},
                                   {"depth", "30"},
                                   {"depth_range", "40"},
                                   {"dpf_bypass", "1"},
                                   {"sync", "1"},
                                   {"note_value", "9"}})));
    const std::vector<Param> set = Params(first);
    const std::vector<double> expected = {2.37, 70, 30, 40, 1, 1, 9};
    ASSERT_EQ(expected.size(), set.size());
    for (size_t i = 0; i < set.size(); ++i) EXPECT_NEAR(expected[i], set[i].value, 1e-6) << i;
    const std::string saved = Save(first);
    first->destroy(first);

    ExpectRestored(saved, set);
}

// A host whose locale writes decimals with a comma (a German desktop after setlocale(LC_ALL, ""))
// keeps every decimal: the state's text is read and written the same way in every locale, and so
// are the texts of the host's parameter fields.
TEST_P(ClapState, DecimalsSurviveAHostInADecimalCommaLocale) {
    if (std::setlocale(LC_ALL, DECIMAL_COMMA_LOCALE) == nullptr) {
        GTEST_SKIP() << "no locale " DECIMAL_COMMA_LOCALE " (built from Debian's locales package)";
    }
    struct RestoreLocale {
        ~RestoreLocale() { std::setlocale(LC_ALL, "C"); }
    } restore;
    ASSERT_STREQ(",", std::localeconv()->decimal_point);

    const clap_plugin_t* first = Create();
    ASSERT_NE(nullptr, first);
    ASSERT_TRUE(Load(first, Chunk({{"rate", "2.37"}, {"depth_range", "40.5"}})));
    const std::vector<Param> set = Params(first);
    ASSERT_EQ(7u, set.size());
    EXPECT_NEAR(2.37, set[0].value, 1e-6);
    EXPECT_NEAR(40.5, set[3].value, 1e-6);
    const std::string saved = Save(first);
    EXPECT_EQ(std::string::npos, saved.find(',')) << "saved: " << saved;

    const auto* params =
        static_cast<const clap_plugin_params_t*>(first->get_extension(first, CLAP_EXT_PARAMS));
    double typed = 0.0;
    EXPECT_TRUE(params->text_to_value(first, set[0].id, "2.5", &typed));
    EXPECT_DOUBLE_EQ(2.5, typed);
    char shown[64] = {};
    EXPECT_TRUE(params->value_to_text(first, set[0].id, 2.5, shown, sizeof shown));
    EXPECT_EQ(0, std::strncmp(shown, "2.5", 3)) << shown;
    first->destroy(first);

    ExpectRestored(saved, set);
}

// Whatever a chunk holds, loading it neither crashes nor leaves a parameter out of its range.
TEST_P(ClapState, ForeignOrHostileChunksLeaveEveryParameterInRange) {
    std::mt19937 random(7);
    std::string noise(3000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const struct {
        const char* name;
        std::string bytes;
    } chunks[] = {
        {"empty", ""},
        {"the terminator alone", "\xfe"},
        {"cut in a value", kBegin + "rate\0"s + "3"},
        {"cut in a key", kBegin + "ra"s},
        {"another plug-in's", std::string(4096, 'A')},
        {"random bytes", noise},
        {"a second begin", kBegin + Chunk({{"rate", "4"}})},
        {"NaN and infinities", Chunk({{"rate", "nan"},
                                      {"mix", "inf"},
                                      {"depth", "-inf"},
                                      {"depth_range", "nan"},
                                      {"note_value", "-5"}})},
        {"huge numbers", Chunk({{"rate", "1e999"},
                                {"mix", "99999999999999999999"},
                                {"note_value", "2147483648"},
                                {"sync", "-1e30"}})},
        {"a value of 100000 digits", Chunk({{"depth", std::string(100000, '9')}})},
    };
    for (const auto& chunk : chunks) {
        SCOPED_TRACE(chunk.name);
        const clap_plugin_t* plugin = Create();
        ASSERT_NE(nullptr, plugin);
        ASSERT_NE(nullptr, State(plugin));
        Load(plugin, chunk.bytes);  // a refusal is as good as a load
        for (const Param& p : Params(plugin)) {
            EXPECT_TRUE(p.value >= p.min && p.value <= p.max) << p.id << " = " << p.value;
        }
        plugin->destroy(plugin);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClapState, testing::Values("mono", "stereo"));

}  // namespace
