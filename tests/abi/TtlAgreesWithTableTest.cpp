// SPDX-License-Identifier: ISC
// The LV2 description (the source tree's, as the build lays it out), read through lilv as a host
// reads it, against the parameter table: every row is a control port of both plug-ins with the
// row's name, range, default, unit and kind (continuous, a switch, or a choice of named whole
// numbers).
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <string>
#include <vector>

#include "abi/ParameterTable.h"
#include "tests/support/LilvBundleTest.h"

namespace {

constexpr const char* kPluginUris[] = {"urn:kelvora:vibrato:mono", "urn:kelvora:vibrato:stereo"};
constexpr const char* kUnits = "http://lv2plug.in/ns/extensions/units#";

// The unit of a row as the LV2 units vocabulary names it; empty for none.
std::string UnitUri(const std::string& unit) {
    if (unit == "Hz") return std::string(kUnits) + "hz";
    if (unit == "%") return std::string(kUnits) + "pc";
    if (unit == "ms") return std::string(kUnits) + "ms";
    if (unit.empty()) return {};
    ADD_FAILURE() << "no LV2 unit for '" << unit << "': add it here";
    return {};
}

class TtlAgreesWithTable : public test_support::LilvBundleTest {
  protected:
    TtlAgreesWithTable() : LilvBundleTest(VIBRATO_LV2_BUNDLE) {}
};

TEST_F(TtlAgreesWithTable, EveryRowIsAControlPortWithItsRangeDefaultUnitAndKind) {
    const LilvNode* input = Uri(LILV_URI_INPUT_PORT);
    const LilvNode* control = Uri(LILV_URI_CONTROL_PORT);
    const LilvNode* integer = Uri(LV2_CORE_PREFIX "integer");
    const LilvNode* toggled = Uri(LV2_CORE_PREFIX "toggled");
    const LilvNode* enumeration = Uri(LV2_CORE_PREFIX "enumeration");
    const LilvNode* notAutomatic = Uri("http://lv2plug.in/ns/ext/port-props#notAutomatic");
    const LilvNode* unitKey = Uri(std::string(kUnits) + "unit");
    for (const char* uri : kPluginUris) {
        const LilvPlugin* plugin =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), Uri(uri));
        ASSERT_NE(nullptr, plugin) << uri;
        for (const vibrato::ParameterRow& row : vibrato::kParameterTable) {
            SCOPED_TRACE(std::string(uri) + " " + row.symbol);
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, String(row.symbol));
            ASSERT_NE(nullptr, port);
            EXPECT_TRUE(lilv_port_is_a(plugin, port, input));
            EXPECT_TRUE(lilv_port_is_a(plugin, port, control));

            LilvNode* name = lilv_port_get_name(plugin, port);
            ASSERT_NE(nullptr, name);
            EXPECT_STREQ(row.name, lilv_node_as_string(name));
            lilv_node_free(name);

            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            ASSERT_NE(nullptr, def);
            ASSERT_NE(nullptr, min);
            ASSERT_NE(nullptr, max);
            // Hosts hand the values on as 32-bit floats.
            EXPECT_EQ(static_cast<float>(row.defaultValue), lilv_node_as_float(def));
            EXPECT_EQ(static_cast<float>(row.min), lilv_node_as_float(min));
            EXPECT_EQ(static_cast<float>(row.max), lilv_node_as_float(max));
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);

            // A DAW control of a stored row is continuous even where a preset keeps whole
            // values: hosts offer only whole numbers on an integer port.
            EXPECT_EQ(row.kind != vibrato::ControlKind::Real,
                      lilv_port_has_property(plugin, port, integer));
            EXPECT_EQ(row.kind == vibrato::ControlKind::Toggle,
                      lilv_port_has_property(plugin, port, toggled));
            EXPECT_EQ(row.kind == vibrato::ControlKind::Choice,
                      lilv_port_has_property(plugin, port, enumeration));
            EXPECT_EQ(!row.automatable, lilv_port_has_property(plugin, port, notAutomatic));

            LilvNodes* units = lilv_port_get_value(plugin, port, unitKey);
            const std::string expected = UnitUri(row.unit);
            if (expected.empty()) {
                EXPECT_EQ(0u, lilv_nodes_size(units));
            } else {
                ASSERT_EQ(1u, lilv_nodes_size(units));
                EXPECT_EQ(expected, lilv_node_as_uri(lilv_nodes_get_first(units)));
            }
            lilv_nodes_free(units);
        }
    }
}

}  // namespace
