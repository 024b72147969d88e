// SPDX-License-Identifier: ISC
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "params/ElementTree.h"

namespace {

// Checks every link of `parent`'s child list against the expected children, in order.
void ExpectChildren(const coTree& parent, const std::vector<coTree*>& expected) {
    SCOPED_TRACE("child list");
    if (expected.empty()) {
        EXPECT_EQ(parent.GetFirstChild(), nullptr);
        EXPECT_EQ(parent.GetLastChild(), nullptr);
        return;
    }
    EXPECT_EQ(parent.GetFirstChild(), expected.front());
    EXPECT_EQ(parent.GetLastChild(), expected.back());
    coTree* node = parent.GetFirstChild();
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(node, expected[i]) << "child " << i;
        EXPECT_EQ(node->GetParent(), &parent) << "child " << i;
        node = node->GetNextSibling();
    }
    EXPECT_EQ(node, nullptr) << "list runs past its last child";
}

void ExpectOnNoList(const coTree& node) {
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_EQ(node.GetNextSibling(), nullptr);
}

// An element that counts its destructions, to see which nodes a delete reaches.
struct CountedElement : enXml {
    explicit CountedElement(int& destroyed) : destroyed(destroyed) {}
    ~CountedElement() override { ++destroyed; }
    int& destroyed;
};

// The field order is a contract with hosts built elsewhere: after the table of the virtual
// destructor come the four links, then the element's attributes, name and reserved word.
TEST(ElementTreeLayout, FieldsFollowTheSharedOrder) {
    enXml parent;
    enXml* first = parent.CreateChild(L"a");
    enXml* last = parent.CreateChild(L"b");
    auto* const* words = reinterpret_cast<coTree* const*>(first);
    EXPECT_EQ(words[1], nullptr);  // firstChild
    EXPECT_EQ(words[2], last);     // nextSibling
    EXPECT_EQ(words[3], &parent);  // parent
    EXPECT_EQ(words[4], nullptr);  // lastChild
    auto* const* parentWords = reinterpret_cast<coTree* const*>(&parent);
    EXPECT_EQ(parentWords[1], first);
    EXPECT_EQ(parentWords[4], last);

    const auto offset = [first](const void* field) {
        return static_cast<size_t>(static_cast<const char*>(field) -
                                   reinterpret_cast<const char*>(first));
    };
    EXPECT_EQ(offset(&first->attributes), sizeof(coTree));
    EXPECT_EQ(offset(&first->name), sizeof(coTree) + sizeof(std::vector<Attribute>));
    EXPECT_EQ(offset(&first->reserved),
              sizeof(coTree) + sizeof(std::vector<Attribute>) + sizeof(std::wstring));
    static_assert(sizeof(Attribute) == 2 * sizeof(std::wstring));
}

TEST(ElementTreeNames, OnlyAsciiLettersFold) {
    struct Row {
        const wchar_t* a;
        const wchar_t* b;
        bool match;
    };
    const Row rows[] = {
        {L"Frequency", L"frequency", true},
        {L"VALUE", L"Value", true},
        {L"", L"", true},
        {L"Depth", L"Dept", false},
        {L"Dept", L"Depth", false},
        {L"a", L"", false},
        {L"@", L"`", false},
        {L"[", L"{", false},
        {L"\u00C9", L"\u00E9", false},
        {L"\u0130", L"i", false},
        {L"x-1_Z", L"X-1_z", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << row.a << "' vs '" << row.b << "'");
        EXPECT_EQ(enXml::NamesMatch(row.a, row.b), row.match);
        // The lookups use the same matching, for children and for attributes.
        enXml element;
        enXml* child = element.CreateChild(row.a);
        element.SetAttribute(row.a, L"v");
        EXPECT_EQ(element.FindChild(row.b), row.match ? child : nullptr);
        EXPECT_EQ(element.FindAttribute(row.b) != nullptr, row.match);
    }
}

TEST(ElementTreeLinks, LinkChildPlacesTheNode) {
    struct Row {
        const char* what;
        int after;  // index of `after` among the three children, -1 null, 3 a node on no list
        std::vector<int> order;  // resulting order; 3 is the new node
    };
    const Row rows[] = {
        {"after null appends", -1, {0, 1, 2, 3}},
        {"after the first", 0, {0, 3, 1, 2}},
        {"after the middle", 1, {0, 1, 3, 2}},
        {"after the last becomes the last", 2, {0, 1, 2, 3}},
        {"after a node that is not a child appends", 3, {0, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        enXml parent;
        std::vector<coTree*> nodes = {parent.CreateChild(L"a"), parent.CreateChild(L"b"),
                                      parent.CreateChild(L"c")};
        auto stranger = std::make_unique<enXml>();
        auto* node = new enXml(L"new");
        coTree* after = row.after < 0    ? nullptr
                        : row.after == 3 ? stranger.get()
                                         : nodes[row.after];
        parent.LinkChild(node, after);
        nodes.push_back(node);
        std::vector<coTree*> expected;
        for (int index : row.order) expected.push_back(nodes[index]);
        ExpectChildren(parent, expected);
        ExpectOnNoList(*stranger);
    }
}

TEST(ElementTreeLinks, FirstChildOfAnEmptyListIgnoresAfter) {
    enXml parent;
    enXml stranger;
    auto* node = new enXml;
    parent.LinkChild(node, &stranger);
    ExpectChildren(parent, {node});
}

TEST(ElementTreeLinks, LinkChildMovesANodeFromItsOldList) {
    for (int moved = 0; moved < 3; ++moved) {
        SCOPED_TRACE(testing::Message() << "moving child " << moved);
        enXml oldParent;
        enXml newParent;
        std::vector<coTree*> old = {oldParent.CreateChild(L"a"), oldParent.CreateChild(L"b"),
                                    oldParent.CreateChild(L"c")};
        coTree* existing = newParent.CreateChild(L"x");
        coTree* node = old[moved];
        newParent.LinkChild(node, nullptr);
        old.erase(old.begin() + moved);
        ExpectChildren(oldParent, old);
        ExpectChildren(newParent, {existing, node});
    }
}

TEST(ElementTreeLinks, RelinkingWithinTheSameListMovesTheNode) {
    enXml parent;
    coTree* a = parent.CreateChild(L"a");
    coTree* b = parent.CreateChild(L"b");
    coTree* c = parent.CreateChild(L"c");
    parent.LinkChild(c, a);
    ExpectChildren(parent, {a, c, b});
    parent.LinkChild(a, b);
    ExpectChildren(parent, {c, b, a});
    // After itself: once unlinked it is no child, so it goes to the end.
    parent.LinkChild(c, c);
    ExpectChildren(parent, {b, a, c});
    parent.LinkChild(nullptr, a);
    ExpectChildren(parent, {b, a, c});
}

TEST(ElementTreeLinks, UnlinkChild) {
    enXml parent;
    coTree* only = parent.CreateChild(L"only");
    parent.UnlinkChild(only);
    ExpectChildren(parent, {});
    ExpectOnNoList(*only);
    delete only;

    for (int removed = 0; removed < 3; ++removed) {
        SCOPED_TRACE(testing::Message() << "removing child " << removed);
        enXml list;
        std::vector<coTree*> nodes = {list.CreateChild(L"a"), list.CreateChild(L"b"),
                                      list.CreateChild(L"c")};
        enXml* grandChild = static_cast<enXml*>(nodes[removed])->CreateChild(L"kept");
        std::unique_ptr<coTree> node(nodes[removed]);
        list.UnlinkChild(node.get());
        nodes.erase(nodes.begin() + removed);
        ExpectChildren(list, nodes);
        ExpectOnNoList(*node);
        ExpectChildren(*node, {grandChild});  // the subtree goes with it
    }
}

TEST(ElementTreeLinks, UnlinkingANodeThatIsNotAChildChangesNothing) {
    enXml parent;
    enXml other;
    coTree* a = parent.CreateChild(L"a");
    coTree* b = parent.CreateChild(L"b");
    coTree* elsewhere = other.CreateChild(L"x");
    coTree* elsewhereNext = other.CreateChild(L"y");
    parent.UnlinkChild(elsewhere);
    parent.UnlinkChild(nullptr);
    ExpectChildren(parent, {a, b});
    ExpectChildren(other, {elsewhere, elsewhereNext});
}

TEST(ElementTreeDestruction, DeletingANodeDestroysItsSubtreeAndLeavesTheParentConsistent) {
    int destroyed = 0;
    enXml root;
    std::vector<coTree*> children;
    for (int i = 0; i < 3; ++i) {
        auto* child = new CountedElement(destroyed);
        root.LinkChild(child, nullptr);
        children.push_back(child);
    }
    auto* middle = static_cast<enXml*>(children[1]);
    for (int i = 0; i < 2; ++i) {
        auto* grandChild = new CountedElement(destroyed);
        middle->LinkChild(grandChild, nullptr);
        grandChild->LinkChild(new CountedElement(destroyed), nullptr);
    }
    delete static_cast<coTree*>(middle);
    EXPECT_EQ(destroyed, 5);
    ExpectChildren(root, {children[0], children[2]});

    delete children[2];
    EXPECT_EQ(destroyed, 6);
    ExpectChildren(root, {children[0]});
}

TEST(ElementTreeDestruction, DestroyingAParentDestroysEveryChild) {
    int destroyed = 0;
    {
        enXml root;
        for (int i = 0; i < 4; ++i) root.LinkChild(new CountedElement(destroyed), nullptr);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(ElementTreeElements, CreateChildAppendsANewElementEvenWhenTheNameExists) {
    enXml parent;
    enXml* first = parent.CreateChild(L"Depth");
    enXml* second = parent.CreateChild(L"dEPTH");
    ExpectChildren(parent, {first, second});
    EXPECT_EQ(second->name, L"dEPTH");
    EXPECT_TRUE(second->attributes.empty());
    EXPECT_EQ(second->reserved, 0);
    EXPECT_EQ(parent.FindChild(L"depth"), first);
}

TEST(ElementTreeAttributes, SetAttributeReplacesTheFirstMatchAndKeepsItsName) {
    enXml element;
    element.SetAttribute(L"Value", L"1");
    element.attributes.push_back({L"value", L"second"});
    Attribute* set = element.SetAttribute(L"VALUE", L"2");
    ASSERT_EQ(element.attributes.size(), 2u);
    EXPECT_EQ(set, &element.attributes[0]);
    EXPECT_EQ(element.attributes[0].name, L"Value");
    EXPECT_EQ(element.attributes[0].value, L"2");
    EXPECT_EQ(element.attributes[1].value, L"second");

    Attribute* added = element.SetAttribute(L"Other", L"x");
    ASSERT_EQ(element.attributes.size(), 3u);
    EXPECT_EQ(added, &element.attributes[2]);
    EXPECT_EQ(added->name, L"Other");

    std::wstring text = L"untouched";
    EXPECT_FALSE(element.GetAttribute(L"Missing", text));
    EXPECT_EQ(text, L"untouched");
    EXPECT_TRUE(element.GetAttribute(L"other", text));
    EXPECT_EQ(text, L"x");
}

TEST(ElementTreeText, IntegerTextIsSignedDecimal) {
    struct Row {
        int32_t value;
        const wchar_t* text;
    };
    const Row rows[] = {{0, L"0"},
                        {50, L"50"},
                        {-1, L"-1"},
                        {static_cast<int32_t>(0xFFFFFFFFu), L"-1"},
                        {INT32_MAX, L"2147483647"},
                        {INT32_MIN, L"-2147483648"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        enXml element;
        element.SetChildInt(L"Depth", row.value);
        std::wstring text;
        ASSERT_TRUE(element.GetChildString(L"Depth", text));
        EXPECT_EQ(text, row.text);
        int32_t back = 12345;
        EXPECT_TRUE(element.GetChildInt(L"Depth", back));
        EXPECT_EQ(back, row.value);
    }
}

TEST(ElementTreeText, IntegerParsingStopsAtTheFirstOtherCharacter) {
    struct Row {
        const wchar_t* text;
        int32_t value;
    };
    const Row rows[] = {
        {L"12abc", 12},
        {L"abc", 0},
        {L"", 0},
        {L"  -42", -42},
        {L"\t\r\n\v\f7", 7},
        {L"+7", 7},
        {L"- 5", 0},
        {L"0x1A", 0},
        {L"007", 7},
        {L"1 2", 1},
        {L"2147483647", INT32_MAX},
        {L"-2147483648", INT32_MIN},
        {L"2147483648", INT32_MAX},
        {L"-2147483649", INT32_MIN},
        {L"99999999999999999999999", INT32_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << row.text << "'");
        enXml element;
        element.SetChildString(L"n", row.text);
        int32_t value = 12345;
        EXPECT_TRUE(element.GetChildInt(L"n", value));
        EXPECT_EQ(value, row.value);
    }
}

TEST(ElementTreeText, FloatingTextHasSixSignificantDigits) {
    struct Row {
        double value;
        const wchar_t* text;
    };
    const Row floats[] = {{0.1f, L"0.1"},
                          {-2.5f, L"-2.5"},
                          {100000.f, L"100000"},
                          {123456.f, L"123456"},
                          {1234567.f, L"1.23457e+06"},
                          {0.0001f, L"0.0001"},
                          {1e-5f, L"1e-05"},
                          {0.f, L"0"}};
    for (const Row& row : floats) {
        SCOPED_TRACE(row.text);
        enXml element;
        element.SetChildFloat(L"f", static_cast<float>(row.value));
        std::wstring text;
        ASSERT_TRUE(element.GetChildString(L"f", text));
        EXPECT_EQ(text, row.text);
    }
    const Row doubles[] = {{3.14159265358979, L"3.14159"},
                           {1e100, L"1e+100"},
                           {-0.000123456789, L"-0.000123457"},
                           {2.5, L"2.5"}};
    for (const Row& row : doubles) {
        SCOPED_TRACE(row.text);
        enXml element;
        element.SetChildDouble(L"d", row.value);
        std::wstring text;
        ASSERT_TRUE(element.GetChildString(L"d", text));
        EXPECT_EQ(text, row.text);
    }
    // So a double of more digits does not come back unchanged.
    enXml element;
    element.SetChildDouble(L"d", 3.14159265358979);
    double back = 0;
    EXPECT_TRUE(element.GetChildDouble(L"d", back));
    EXPECT_EQ(back, 3.14159);
}

TEST(ElementTreeText, FloatingParsing) {
    const std::wstring ninetyNineBytes = L"1" + std::wstring(98, L'0');
    struct Row {
        std::wstring text;
        double asDouble;
        float asFloat;
    };
    const Row rows[] = {
        {L"0.1", 0.1, 0.1f},
        {L" \t3.5e2xyz", 350.0, 350.0f},
        {L"abc", 0.0, 0.0f},
        {L"", 0.0, 0.0f},
        {L"-.5", -0.5, -0.5f},
        {L"1e39", 1e39, INFINITY},
        {L"-1e39", -1e39, -INFINITY},
        {L"3.4028235e38", 3.4028235e38, FLT_MAX},
        {L"3.40282356e38", 3.40282356e38, FLT_MAX},
        // Texts whose conversion does not fit 99 bytes are cut there, never read further.
        {ninetyNineBytes, 1e98, INFINITY},
        {ninetyNineBytes + L"0", 1e98, INFINITY},
        {ninetyNineBytes + std::wstring(500, L'7'), 1e98, INFINITY},
        {L"12345" + std::wstring(60, L'\u00E9'), 12345.0, 12345.0f},
        {std::wstring(97, L' ') + L"42", 42.0, 42.0f},
        {std::wstring(98, L' ') + L"42", 4.0, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << row.text.substr(0, 40) << "' (" << row.text.size()
                                        << " characters)");
        enXml element;
        element.SetChildString(L"x", row.text);
        double asDouble = -7;
        float asFloat = -7;
        EXPECT_TRUE(element.GetChildDouble(L"x", asDouble));
        EXPECT_TRUE(element.GetChildFloat(L"x", asFloat));
        EXPECT_DOUBLE_EQ(asDouble, row.asDouble);
        EXPECT_EQ(asFloat, row.asFloat);
    }
}

TEST(ElementTreeText, BinaryIsUpperCaseHexadecimal) {
    enXml element;
    const uint8_t bytes[] = {0x00, 0xAB, 0xFF, 0x10, 0x09};
    element.SetChildBinary(L"b", bytes, 3);
    std::wstring text;
    ASSERT_TRUE(element.GetChildString(L"b", text));
    EXPECT_EQ(text, L"00ABFF");
    element.SetChildBinary(L"b", bytes, 5);
    ASSERT_TRUE(element.GetChildString(L"b", text));
    EXPECT_EQ(text, L"00ABFF1009");
    element.SetChildBinary(L"b", bytes, 0);
    ASSERT_TRUE(element.GetChildString(L"b", text));
    EXPECT_EQ(text, L"");
    element.SetChildBinary(L"empty", bytes, 0);
    ASSERT_TRUE(element.GetChildString(L"empty", text));
    EXPECT_EQ(text, L"");
}

TEST(ElementTreeText, BinaryDecoding) {
    struct Row {
        const wchar_t* text;
        int32_t limit;
        int32_t result;
        std::vector<uint8_t> written;
    };
    const Row rows[] = {
        {L"00ab7f", 10, 3, {0x00, 0xAB, 0x7F}},
        {L"00ab7f", 3, 3, {0x00, 0xAB, 0x7F}},
        {L"00ab7f", 2, 2, {0x00, 0xAB}},
        {L"00ab7f", 0, 0, {}},
        {L"00ab7f", -4, -4, {}},
        {L"ABC", 10, 1, {0xAB}},
        {L"A", 10, 0, {}},
        {L"", 10, 0, {}},
        {L"GgZz", 10, 2, {0x00, 0x33}},
        {L"aFAf", 10, 2, {0xAF, 0xAF}},
        {L"-:", 10, 1, {0x63}},  // '-' is 45, (45 + 9) mod 16 = 6; ':' is 58, 67 mod 16 = 3
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << row.text << "' limit " << row.limit);
        enXml element;
        element.SetChildString(L"b", row.text);
        std::vector<uint8_t> buffer(12, 0xCD);
        EXPECT_EQ(element.GetChildBinary(L"b", buffer.data(), row.limit), row.result);
        std::vector<uint8_t> expected = row.written;
        expected.resize(12, 0xCD);
        EXPECT_EQ(buffer, expected);
    }
}

TEST(ElementTreeChildren, GettersOfAMissingChildCreateNothingAndTouchNothing) {
    enXml element;
    std::wstring text = L"keep";
    int32_t integer = 7;
    float single = 7.f;
    double dual = 7.0;
    uint8_t bytes[2] = {0xCD, 0xCD};
    EXPECT_FALSE(element.GetChildString(L"Missing", text));
    EXPECT_FALSE(element.GetChildInt(L"Missing", integer));
    EXPECT_FALSE(element.GetChildFloat(L"Missing", single));
    EXPECT_FALSE(element.GetChildDouble(L"Missing", dual));
    EXPECT_EQ(element.GetChildBinary(L"Missing", bytes, 2), 0);
    EXPECT_EQ(text, L"keep");
    EXPECT_EQ(integer, 7);
    EXPECT_EQ(single, 7.f);
    EXPECT_EQ(dual, 7.0);
    EXPECT_EQ(bytes[0], 0xCD);
    ExpectChildren(element, {});

    // A child without "Value" reads as missing too.
    enXml* child = element.CreateChild(L"Bare");
    child->SetAttribute(L"Other", L"5");
    EXPECT_FALSE(element.GetChildString(L"Bare", text));
    EXPECT_FALSE(element.GetChildInt(L"Bare", integer));
    EXPECT_FALSE(element.GetChildFloat(L"Bare", single));
    EXPECT_FALSE(element.GetChildDouble(L"Bare", dual));
    EXPECT_EQ(element.GetChildBinary(L"Bare", bytes, 2), 0);
    EXPECT_EQ(integer, 7);
    EXPECT_EQ(text, L"keep");
    ExpectChildren(element, {child});
}

TEST(ElementTreeChildren, SettersCreateAMissingChildOnceAndUseTheFirstMatch) {
    enXml element;
    enXml* other = element.CreateChild(L"Other");
    element.SetChildInt(L"Depth", 20);
    ASSERT_NE(element.GetLastChild(), other);
    auto* depth = static_cast<enXml*>(element.GetLastChild());
    ExpectChildren(element, {other, depth});
    EXPECT_EQ(depth->name, L"Depth");
    ASSERT_EQ(depth->attributes.size(), 1u);
    EXPECT_EQ(depth->attributes[0].name, L"Value");
    EXPECT_EQ(depth->attributes[0].value, L"20");

    // Every setter goes to the same child and replaces its "Value".
    element.SetChildFloat(L"depth", 1.5f);
    element.SetChildDouble(L"DEPTH", 2.5);
    element.SetChildString(L"Depth", L"text");
    const uint8_t bytes[] = {0x12};
    element.SetChildBinary(L"Depth", bytes, 1);
    ExpectChildren(element, {other, depth});
    ASSERT_EQ(depth->attributes.size(), 1u);
    EXPECT_EQ(depth->attributes[0].value, L"12");

    // With two matching children, both getters and setters use the first.
    enXml* second = element.CreateChild(L"Depth");
    second->SetAttribute(L"Value", L"99");
    element.SetChildInt(L"Depth", 30);
    int32_t value = 0;
    EXPECT_TRUE(element.GetChildInt(L"DePtH", value));
    EXPECT_EQ(value, 30);
    EXPECT_EQ(second->attributes[0].value, L"99");

    // A child that lacks "Value" gets it appended, and no second child appears.
    other->SetAttribute(L"Unit", L"Hz");
    element.SetChildInt(L"Other", 5);
    ExpectChildren(element, {other, depth, second});
    ASSERT_EQ(other->attributes.size(), 2u);
    EXPECT_EQ(other->attributes[1].name, L"Value");
    EXPECT_EQ(other->attributes[1].value, L"5");
}

}  // namespace
