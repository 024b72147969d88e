// SPDX-License-Identifier: ISC
// A fixture for tests that read an LV2 bundle's description through lilv: the bundle loaded into
// a world of its own, and the nodes a test asks for, all freed with the fixture. Header only, so
// that a test links lilv and nothing else of the project for it.
#pragma once

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <string>
#include <vector>

namespace test_support {

class LilvBundleTest : public testing::Test {
  protected:
    // `folder`: the bundle's folder, without the trailing slash.
    explicit LilvBundleTest(const char* folder) : world_(lilv_world_new()) {
        LilvNode* bundle = lilv_new_file_uri(world_, nullptr, (std::string(folder) + "/").c_str());
        lilv_world_load_bundle(world_, bundle);
        lilv_node_free(bundle);
    }
    ~LilvBundleTest() override {
        for (LilvNode* node : nodes_) lilv_node_free(node);
        lilv_world_free(world_);
    }
    LilvBundleTest(const LilvBundleTest&) = delete;
    LilvBundleTest& operator=(const LilvBundleTest&) = delete;

    LilvNode* Uri(const std::string& uri) {
        return nodes_.emplace_back(lilv_new_uri(world_, uri.c_str()));
    }
    LilvNode* String(const std::string& text) {
        return nodes_.emplace_back(lilv_new_string(world_, text.c_str()));
    }
    const LilvPlugin* Plugin(const char* uri) {
        return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), Uri(uri));
    }

    LilvWorld* world_;
    std::vector<LilvNode*> nodes_;
};

}  // namespace test_support
