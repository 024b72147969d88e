// SPDX-License-Identifier: ISC
// The built bundle as a host sees it through lilv: both plug-ins, their ports where the wrapper
// expects them, every default and preset value inside its range, no required feature, and an
// instance with no features at the common rates but none at a rate the history cannot serve.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "daw/ControlInfo.h"
#include "lv2/Ports.h"
#include "tests/support/LilvBundleTest.h"

namespace {

constexpr const char* kPluginUris[] = {"urn:kelvora:vibrato:mono", "urn:kelvora:vibrato:stereo"};

class Lv2Bundle : public test_support::LilvBundleTest {
  protected:
    Lv2Bundle() : LilvBundleTest(VIBRATO_LV2_BUNDLE) {}
};

struct Range {
    float min, max, def;
};

TEST_F(Lv2Bundle, PortsSitWhereTheWrapperConnectsThemWithDefaultsInRange) {
    for (const char* uri : kPluginUris) {
        SCOPED_TRACE(uri);
        const LilvPlugin* plugin = Plugin(uri);
        ASSERT_NE(nullptr, plugin);
        EXPECT_TRUE(lilv_plugin_verify(plugin));
        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        EXPECT_EQ(0u, lilv_nodes_size(required));
        lilv_nodes_free(required);

        const bool stereo = std::string(uri).ends_with("stereo");
        const uint32_t audio = stereo ? 2 : 1;
        using vibrato_lv2::LatePortIndex;
        const auto late = [&](vibrato_lv2::LatePort port) {
            return LatePortIndex(vibrato_lv2::kLv2FirstAudioPort, static_cast<int>(audio), port);
        };
        EXPECT_EQ(late(vibrato_lv2::kTransportLate) + 1, lilv_plugin_get_num_ports(plugin));
        const std::map<std::string, uint32_t> indices = {
            {"rate", vibrato_lv2::kRatePort},
            {"mix", vibrato_lv2::kMixPort},
            {"depth", vibrato_lv2::kDepthPort},
            {"latency", vibrato_lv2::kLatencyPort},
            {"enabled", vibrato_lv2::kEnabledPort},
            {stereo ? "in_l" : "in", 5},
            {stereo ? "out_l" : "out", 5 + audio},
            {"depth_range", late(vibrato_lv2::kDepthRangeLate)},
            {"sync", late(vibrato_lv2::kSyncLate)},
            {"note_value", late(vibrato_lv2::kNoteValueLate)},
            {"control", late(vibrato_lv2::kTransportLate)}};
        for (const auto& [symbol, index] : indices) {
            LilvNode* name = lilv_new_string(world_, symbol.c_str());
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
            lilv_node_free(name);
            ASSERT_NE(nullptr, port) << symbol;
            EXPECT_EQ(index, lilv_port_get_index(plugin, port)) << symbol;
        }
        EXPECT_EQ(vibrato_lv2::kLatencyPort, lilv_plugin_get_latency_port_index(plugin));

        std::vector<float> mins(lilv_plugin_get_num_ports(plugin));
        std::vector<float> maxes(mins.size()), defaults(mins.size());
        lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxes.data(), defaults.data());
        LilvNode* input = Uri(LILV_URI_INPUT_PORT);
        LilvNode* control = Uri(LILV_URI_CONTROL_PORT);
        for (uint32_t i = 0; i < mins.size(); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            if (!lilv_port_is_a(plugin, port, input) || !lilv_port_is_a(plugin, port, control)) {
                continue;
            }
            EXPECT_LE(mins[i], defaults[i]) << "port " << i;
            EXPECT_LE(defaults[i], maxes[i]) << "port " << i;
            EXPECT_LT(mins[i], maxes[i]) << "port " << i;
        }
    }
}

// Every control of the DAW controls' table is a port with the table's symbol, name, range,
// default and properties: the description says what the processor does.
TEST_F(Lv2Bundle, ControlPortsStateTheDawControlsTable) {
    LilvNode* logarithmic = Uri("http://lv2plug.in/ns/ext/port-props#logarithmic");
    LilvNode* notAutomatic = Uri("http://lv2plug.in/ns/ext/port-props#notAutomatic");
    LilvNode* causesArtifacts = Uri("http://lv2plug.in/ns/ext/port-props#causesArtifacts");
    LilvNode* toggled = Uri(LV2_CORE__toggled);
    LilvNode* integer = Uri(LV2_CORE__integer);
    LilvNode* enabled = Uri(LV2_CORE__enabled);
    for (const char* uri : kPluginUris) {
        const LilvPlugin* plugin = Plugin(uri);
        ASSERT_NE(nullptr, plugin);
        for (const vibrato::daw::ControlInfo& info : vibrato::daw::kControls) {
            SCOPED_TRACE(std::string(uri) + " " + info.symbol);
            LilvNode* symbol = lilv_new_string(world_, info.symbol);
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
            lilv_node_free(symbol);
            ASSERT_NE(nullptr, port);
            LilvNode* name = lilv_port_get_name(plugin, port);
            EXPECT_STREQ(info.name, lilv_node_as_string(name));
            lilv_node_free(name);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            ASSERT_TRUE(def && min && max);
            EXPECT_EQ(info.defaultValue, lilv_node_as_float(def));
            EXPECT_EQ(info.minimum, lilv_node_as_float(min));
            EXPECT_EQ(info.maximum, lilv_node_as_float(max));
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            EXPECT_EQ(info.logarithmic, lilv_port_has_property(plugin, port, logarithmic));
            EXPECT_EQ(info.toggle, lilv_port_has_property(plugin, port, toggled));
            EXPECT_EQ(info.integer, lilv_port_has_property(plugin, port, integer));
            EXPECT_EQ(!info.automatable, lilv_port_has_property(plugin, port, notAutomatic));
            EXPECT_EQ(!info.automatable, lilv_port_has_property(plugin, port, causesArtifacts));
            LilvNodes* designation = lilv_port_get_value(plugin, port, Uri(LV2_CORE__designation));
            const bool isEnabled =
                designation != nullptr && lilv_nodes_contains(designation, enabled);
            EXPECT_EQ(info.id == vibrato::daw::ControlId::kEnabled, isEnabled);
            lilv_nodes_free(designation);
        }
    }
}

// The settings window is named exactly where its binary is in the bundle: a host that loads a UI
// the bundle names but does not hold fails to show any.
TEST_F(Lv2Bundle, TheWindowIsNamedWhereItIsBuilt) {
    for (const char* uri : kPluginUris) {
        SCOPED_TRACE(uri);
        const LilvPlugin* plugin = Plugin(uri);
        ASSERT_NE(nullptr, plugin);
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        EXPECT_EQ(VIBRATO_LV2_UI_BUILT ? 1u : 0u, lilv_uis_size(uis));
        LILV_FOREACH(uis, i, uis) {
            const LilvUI* ui = lilv_uis_get(uis, i);
            EXPECT_STREQ("urn:kelvora:vibrato:ui", lilv_node_as_uri(lilv_ui_get_uri(ui)));
            char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
            EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
            lilv_free(path);
        }
        lilv_uis_free(uis);
    }
}

// What hosts act on: an even, non-zero minor version (hosts hide 0 and odd ones as unstable),
// the ISC licence by its SPDX URI, a comment, and the LADSPA plug-in it replaces.
TEST_F(Lv2Bundle, MetadataHostsActOn) {
    LilvNode* minor = Uri(LV2_CORE__minorVersion);
    LilvNode* license = Uri("http://usefulinc.com/ns/doap#license");
    LilvNode* comment = Uri("http://www.w3.org/2000/01/rdf-schema#comment");
    LilvNode* replaces = Uri("http://purl.org/dc/terms/replaces");
    const char* ladspa[] = {"urn:ladspa:12244001", "urn:ladspa:12244002"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kPluginUris[i]);
        const LilvPlugin* plugin = Plugin(kPluginUris[i]);
        ASSERT_NE(nullptr, plugin);
        LilvNodes* version = lilv_plugin_get_value(plugin, minor);
        ASSERT_EQ(1u, lilv_nodes_size(version));
        const int value = lilv_node_as_int(lilv_nodes_get_first(version));
        EXPECT_GT(value, 0);
        EXPECT_EQ(0, value % 2);
        lilv_nodes_free(version);
        LilvNodes* licenses = lilv_plugin_get_value(plugin, license);
        ASSERT_EQ(1u, lilv_nodes_size(licenses));
        EXPECT_STREQ("http://spdx.org/licenses/ISC",
                     lilv_node_as_uri(lilv_nodes_get_first(licenses)));
        lilv_nodes_free(licenses);
        LilvNodes* comments = lilv_plugin_get_value(plugin, comment);
        EXPECT_EQ(1u, lilv_nodes_size(comments));
        lilv_nodes_free(comments);
        LilvNodes* replaced = lilv_plugin_get_value(plugin, replaces);
        ASSERT_EQ(1u, lilv_nodes_size(replaced));
        EXPECT_STREQ(ladspa[i], lilv_node_as_uri(lilv_nodes_get_first(replaced)));
        lilv_nodes_free(replaced);
    }
}

TEST_F(Lv2Bundle, PresetsApplyToBothPluginsWithValuesInRange) {
    LilvNode* presetClass = Uri("http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* portProperty = Uri(LV2_CORE__port);
    LilvNode* symbolProperty = Uri(LV2_CORE__symbol);
    LilvNode* valueProperty = Uri("http://lv2plug.in/ns/ext/presets#value");
    for (const char* uri : kPluginUris) {
        SCOPED_TRACE(uri);
        const LilvPlugin* plugin = Plugin(uri);
        ASSERT_NE(nullptr, plugin);
        std::vector<float> mins(lilv_plugin_get_num_ports(plugin));
        std::vector<float> maxes(mins.size());
        lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxes.data(), nullptr);

        LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
        EXPECT_EQ(4u, lilv_nodes_size(presets));
        LILV_FOREACH(nodes, i, presets) {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            SCOPED_TRACE(lilv_node_as_uri(preset));
            lilv_world_load_resource(world_, preset);
            LilvNodes* ports = lilv_world_find_nodes(world_, preset, portProperty, nullptr);
            EXPECT_EQ(4u, lilv_nodes_size(ports));
            LILV_FOREACH(nodes, p, ports) {
                const LilvNode* entry = lilv_nodes_get(ports, p);
                LilvNode* symbol = lilv_world_get(world_, entry, symbolProperty, nullptr);
                LilvNode* value = lilv_world_get(world_, entry, valueProperty, nullptr);
                ASSERT_NE(nullptr, symbol);
                ASSERT_NE(nullptr, value);
                const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
                ASSERT_NE(nullptr, port) << lilv_node_as_string(symbol);
                const uint32_t index = lilv_port_get_index(plugin, port);
                EXPECT_GE(lilv_node_as_float(value), mins[index]) << lilv_node_as_string(symbol);
                EXPECT_LE(lilv_node_as_float(value), maxes[index]) << lilv_node_as_string(symbol);
                lilv_node_free(symbol);
                lilv_node_free(value);
            }
            lilv_nodes_free(ports);
        }
        lilv_nodes_free(presets);
    }
}

TEST_F(Lv2Bundle, InstantiatesWithoutFeaturesAtEveryRateAHostOffers) {
    struct Case {
        double rate;
        bool accepted;
    };
    // The history is sized for the rate, up to twice 768 kHz; a rate must be a whole number of
    // hertz.
    const Case cases[] = {{44100, true},    {48000, true},  {96000, true},   {192000, true},
                          {352800, true},   {384000, true}, {768000, true},  {1536000, true},
                          {1536001, false}, {0, false},     {-48000, false}, {44100.5, false}};
    for (const char* uri : kPluginUris) {
        const LilvPlugin* plugin = Plugin(uri);
        ASSERT_NE(nullptr, plugin);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(uri) + " at " + std::to_string(c.rate));
            LilvInstance* instance = lilv_plugin_instantiate(plugin, c.rate, nullptr);
            EXPECT_EQ(c.accepted, instance != nullptr);
            if (instance != nullptr) lilv_instance_free(instance);
        }
    }
}

}  // namespace
