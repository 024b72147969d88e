// SPDX-License-Identifier: ISC
// The element tree that a host shares with the plug-in: named elements, each with an ordered list
// of string attributes. The tree holds no markup and never parses or writes any; it is only the
// nodes. A host includes this header as it is, builds trees with it, and the plug-in appends
// elements to them in place.
//
// Everything here is inline, so host and plug-in compile the same definitions. Rules that keep
// trees safe across the library boundary:
// - Both modules link the same shared C++ run-time, so every node, string and array buffer comes
//   from one heap and either side may grow or free what the other allocated.
// - A node that goes on a child list comes from `new`, since its parent destroys it with
//   `delete` through a node pointer (the destructor is virtual); only a root may live elsewhere
//   (on the stack, as a member). Nothing in a tree is allocated or freed with malloc/free.
// - An element that the plug-in created carries the plug-in's virtual destructor: the host
//   destroys such elements before it unloads the plug-in.
// - The floating getters convert through WideCharToMultiByte, so a host links the Windows API
//   (the winapi library on Linux), as it does anyway to share the plug-in's platform.
//
// Names match when they are equal with only the letters A to Z and a to z folded; lookups walk
// the lists in order and the first match wins. The tree has no lock: callers keep other threads
// away from it during a call.
#pragma once

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

// One attribute of an element: its name, then its value.
struct Attribute {
    std::wstring name;
    std::wstring value;
};

// A node of the tree: its place among its siblings and its own child list. A node owns its
// children; deleting a node takes it off its parent's list and deletes its whole subtree.
//
// Invariants: `firstChild` and `lastChild` are both null or both set; `nextSibling` leads from
// `firstChild` through every child once to `lastChild`; every child's `parent` is this node; a
// node is on at most one list, and a node on no list has null `parent` and `nextSibling`.
class coTree {
  public:
    coTree() = default;
    coTree(const coTree&) = delete;
    coTree& operator=(const coTree&) = delete;

    virtual ~coTree() {
        if (parent_ != nullptr) parent_->UnlinkChild(this);
        // Each child unlinks itself as it goes, so the list empties from the front.
        for (coTree* child = firstChild_; child != nullptr;) {
            coTree* next = child->nextSibling_;
            delete child;
            child = next;
        }
    }

    coTree* GetFirstChild() const { return firstChild_; }
    coTree* GetNextSibling() const { return nextSibling_; }
    coTree* GetParent() const { return parent_; }
    coTree* GetLastChild() const { return lastChild_; }

    // Makes `node` a child of this node, right after the child `after`, or at the end when
    // `after` is null or not a child. A node on another list (or on this one) is taken off it
    // first. A null `node` is ignored.
    void LinkChild(coTree* node, coTree* after) {
        if (node == nullptr) return;
        if (node->parent_ != nullptr) node->parent_->UnlinkChild(node);
        node->parent_ = this;
        if (firstChild_ == nullptr) {
            firstChild_ = node;
            lastChild_ = node;
            return;
        }
        if (after != nullptr) {
            for (coTree* child = firstChild_; child != nullptr; child = child->nextSibling_) {
                if (child != after) continue;
                node->nextSibling_ = after->nextSibling_;
                after->nextSibling_ = node;
                if (lastChild_ == after) lastChild_ = node;
                return;
            }
        }
        // A node on no list already has a null nextSibling.
        lastChild_->nextSibling_ = node;
        lastChild_ = node;
    }

    // Takes `node` (with its subtree) off this node's child list; the caller then owns it. A node
    // that is not a child of this one, and a null one, change nothing.
    void UnlinkChild(coTree* node) {
        if (node == nullptr) return;
        coTree* previous = nullptr;
        for (coTree* child = firstChild_; child != nullptr; child = child->nextSibling_) {
            if (child != node) {
                previous = child;
                continue;
            }
            if (previous == nullptr) {
                firstChild_ = node->nextSibling_;
            } else {
                previous->nextSibling_ = node->nextSibling_;
            }
            if (lastChild_ == node) lastChild_ = previous;
            node->nextSibling_ = nullptr;
            node->parent_ = nullptr;
            return;
        }
    }

  private:
    coTree* firstChild_ = nullptr;
    coTree* nextSibling_ = nullptr;
    coTree* parent_ = nullptr;
    coTree* lastChild_ = nullptr;
};
// The table of the virtual destructor, then the four links.
static_assert(sizeof(coTree) == 5 * sizeof(void*));

// An element: a node with a name and attributes. Every child of an element is an element.
//
// Typed attribute text: integers are signed decimal, floats and doubles the "%g" text (six
// significant digits), byte sequences upper-case hexadecimal with two characters per byte.
// Getters leave their output untouched and return false (or 0) when the attribute is missing;
// malformed text still reads as a number (0 when it holds none). Setters replace the value of
// the first matching attribute, or append a new one.
//
// The child-value accessors work on the attribute "Value" of the first direct child of the given
// name: getters never create anything, setters create the child when it is missing.
class enXml : public coTree {
  public:
    enXml() = default;
    explicit enXml(std::wstring elementName) : name(std::move(elementName)) {}
    ~enXml() override = default;

    // True when the two names are equal with only A to Z and a to z folded (the C run-time's
    // case-insensitive comparison in its default locale).
    static bool NamesMatch(const wchar_t* a, const wchar_t* b) {
        for (;; ++a, ++b) {
            if (Fold(*a) != Fold(*b)) return false;
            if (*a == L'\0') return true;
        }
    }

    // ---- Children ----

    // The first direct child whose name matches, or null.
    enXml* FindChild(const wchar_t* childName) const {
        for (coTree* node = GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
            auto* child = static_cast<enXml*>(node);
            if (NamesMatch(child->name.c_str(), childName)) return child;
        }
        return nullptr;
    }

    // A new element of that name (letter case kept), appended as the last child even when a
    // child of that name exists.
    enXml* CreateChild(const wchar_t* childName) {
        auto* child = new enXml(childName);
        LinkChild(child, nullptr);
        return child;
    }

    // ---- Attributes of this element ----

    Attribute* FindAttribute(const wchar_t* attributeName) {
        for (Attribute& attribute : attributes)
            if (NamesMatch(attribute.name.c_str(), attributeName)) return &attribute;
        return nullptr;
    }
    const Attribute* FindAttribute(const wchar_t* attributeName) const {
        return const_cast<enXml*>(this)->FindAttribute(attributeName);
    }

    // Replaces the value of the first matching attribute (its name keeps its letter case), or
    // appends a new attribute. Returns the attribute that now holds the value.
    Attribute* SetAttribute(const wchar_t* attributeName, const wchar_t* value) {
        if (Attribute* found = FindAttribute(attributeName)) {
            found->value = value;
            return found;
        }
        attributes.push_back(Attribute{attributeName, value});
        return &attributes.back();
    }
    Attribute* SetAttribute(const wchar_t* attributeName, const std::wstring& value) {
        return SetAttribute(attributeName, value.c_str());
    }

    bool GetAttribute(const wchar_t* attributeName, std::wstring& text) const {
        const Attribute* found = FindAttribute(attributeName);
        if (found == nullptr) return false;
        text = found->value;
        return true;
    }

    bool GetAttributeInt(const wchar_t* attributeName, int32_t& value) const {
        const Attribute* found = FindAttribute(attributeName);
        if (found == nullptr) return false;
        value = ParseInt(found->value.c_str());
        return true;
    }
    void SetAttributeInt(const wchar_t* attributeName, int32_t value) {
        wchar_t text[16];
        std::swprintf(text, 16, L"%d", static_cast<int>(value));
        SetAttribute(attributeName, text);
    }

    bool GetAttributeFloat(const wchar_t* attributeName, float& value) const {
        const Attribute* found = FindAttribute(attributeName);
        if (found == nullptr) return false;
        value = RoundToFloat(TextToDouble(found->value.c_str()));
        return true;
    }
    void SetAttributeFloat(const wchar_t* attributeName, float value) {
        SetAttribute(attributeName, FormatG(static_cast<double>(value)).c_str());
    }

    bool GetAttributeDouble(const wchar_t* attributeName, double& value) const {
        const Attribute* found = FindAttribute(attributeName);
        if (found == nullptr) return false;
        value = TextToDouble(found->value.c_str());
        return true;
    }
    // Six significant digits, as for floats: a double does not come back unchanged.
    void SetAttributeDouble(const wchar_t* attributeName, double value) {
        SetAttribute(attributeName, FormatG(value).c_str());
    }

    // Decodes up to `limit` bytes of the attribute's hexadecimal text into `bytes` and returns
    // how many it wrote (`limit` itself when the text holds at least that many; nothing is
    // written for a limit of 0 or less). An odd last character is ignored; characters other
    // than '0' to '9' decode as (code + 9) mod 16, so 'A' to 'F' in either case give 10 to 15.
    // A missing attribute gives 0.
    int32_t GetAttributeBinary(const wchar_t* attributeName, uint8_t* bytes, int32_t limit) const {
        const Attribute* found = FindAttribute(attributeName);
        if (found == nullptr) return 0;
        const std::wstring& text = found->value;
        const size_t available = text.size() / 2;
        int32_t count = limit;
        if (available < static_cast<size_t>(INT32_MAX) && static_cast<int32_t>(available) < limit)
            count = static_cast<int32_t>(available);
        for (size_t k = 0; k < static_cast<size_t>(count > 0 ? count : 0); ++k)
            bytes[k] = static_cast<uint8_t>(Nibble(text[2 * k]) * 16 + Nibble(text[2 * k + 1]));
        return count;
    }
    // Stores the `count` bytes as upper-case hexadecimal; a count of 0 (or less) stores an
    // empty value, and the attribute is still created or updated.
    void SetAttributeBinary(const wchar_t* attributeName, const uint8_t* bytes, int32_t count) {
        static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
        std::wstring text;
        if (count > 0) {
            text.reserve(2 * static_cast<size_t>(count));
            for (int32_t k = 0; k < count; ++k) {
                text += kDigits[bytes[k] >> 4];
                text += kDigits[bytes[k] & 0x0F];
            }
        }
        SetAttribute(attributeName, text.c_str());
    }

    // ---- The attribute "Value" of the first child of a name ----

    bool GetChildString(const wchar_t* childName, std::wstring& text) const {
        enXml* child = FindChild(childName);
        return child != nullptr && child->GetAttribute(kValue, text);
    }
    bool GetChildInt(const wchar_t* childName, int32_t& value) const {
        enXml* child = FindChild(childName);
        return child != nullptr && child->GetAttributeInt(kValue, value);
    }
    bool GetChildFloat(const wchar_t* childName, float& value) const {
        enXml* child = FindChild(childName);
        return child != nullptr && child->GetAttributeFloat(kValue, value);
    }
    bool GetChildDouble(const wchar_t* childName, double& value) const {
        enXml* child = FindChild(childName);
        return child != nullptr && child->GetAttributeDouble(kValue, value);
    }
    int32_t GetChildBinary(const wchar_t* childName, uint8_t* bytes, int32_t limit) const {
        enXml* child = FindChild(childName);
        return child != nullptr ? child->GetAttributeBinary(kValue, bytes, limit) : 0;
    }

    void SetChildString(const wchar_t* childName, const wchar_t* text) {
        ChildForWriting(childName)->SetAttribute(kValue, text);
    }
    void SetChildString(const wchar_t* childName, const std::wstring& text) {
        SetChildString(childName, text.c_str());
    }
    void SetChildInt(const wchar_t* childName, int32_t value) {
        ChildForWriting(childName)->SetAttributeInt(kValue, value);
    }
    void SetChildFloat(const wchar_t* childName, float value) {
        ChildForWriting(childName)->SetAttributeFloat(kValue, value);
    }
    void SetChildDouble(const wchar_t* childName, double value) {
        ChildForWriting(childName)->SetAttributeDouble(kValue, value);
    }
    void SetChildBinary(const wchar_t* childName, const uint8_t* bytes, int32_t count) {
        ChildForWriting(childName)->SetAttributeBinary(kValue, bytes, count);
    }

    // ---- Text forms, shared with the parameter store ----

    // The number at the start of the text as the C run-time's `atof` reads it, after conversion
    // to the ANSI code page into a buffer of 100 bytes. A text whose conversion does not fit is
    // cut to the longest prefix that does (99 bytes and the terminator), never read past it.
    static double TextToDouble(const wchar_t* text) {
        constexpr int kBufferSize = 100;
        char buffer[kBufferSize] = {};
        if (WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, kBufferSize, nullptr, nullptr) == 0) {
            std::memset(buffer, 0, sizeof buffer);
            const size_t length = std::wcslen(text);
            for (int n = length < kBufferSize ? static_cast<int>(length) : kBufferSize - 1; n > 0;
                 --n) {
                if (WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr) >
                    kBufferSize - 1)
                    continue;
                WideCharToMultiByte(CP_ACP, 0, text, n, buffer, kBufferSize - 1, nullptr, nullptr);
                break;
            }
        }
        return std::atof(buffer);
    }

    // "%g" of the value: six significant digits, no trailing zeros, exponent form below 1e-4 and
    // from 1e6.
    static std::wstring FormatG(double value) {
        wchar_t text[32];
        std::swprintf(text, 32, L"%g", value);
        return text;
    }

    // The nearest float, infinity beyond the float range, as an IEEE conversion gives it.
    static float RoundToFloat(double value) {
        if (std::isnan(value) || std::fabs(value) <= static_cast<double>(FLT_MAX))
            return static_cast<float>(value);
        // Half a unit in the last place above FLT_MAX rounds up to infinity.
        constexpr double kOverflow = 0x1.ffffffp127;
        const float magnitude = std::fabs(value) >= kOverflow ? INFINITY : FLT_MAX;
        return value < 0 ? -magnitude : magnitude;
    }

    // The C run-time's `_wtoi`: leading white space, an optional sign, then decimal digits up to
    // the first other character; no digits give 0, and a number beyond the 32-bit range gives
    // the nearest end of it.
    static int32_t ParseInt(const wchar_t* text) {
        while (*text == L' ' || (*text >= L'\t' && *text <= L'\r')) ++text;
        const bool negative = *text == L'-';
        if (*text == L'-' || *text == L'+') ++text;
        int64_t magnitude = 0;
        for (; *text >= L'0' && *text <= L'9'; ++text) {
            magnitude = magnitude * 10 + (*text - L'0');
            if (magnitude > int64_t{INT32_MAX} + 1) magnitude = int64_t{INT32_MAX} + 1;
        }
        const int64_t value = negative ? -magnitude : magnitude;
        return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
    }

    // ---- Data, in this order after the node's links ----

    std::vector<Attribute> attributes;  // in insertion order; names need not be unique
    std::wstring name;
    int32_t reserved = 0;  // 0 from construction on; nothing reads it

  private:
    static constexpr const wchar_t* kValue = L"Value";

    static wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

    static uint32_t Nibble(wchar_t c) {
        if (c >= L'0' && c <= L'9') return static_cast<uint32_t>(c - L'0');
        return (static_cast<uint32_t>(c) + 9u) % 16u;
    }

    enXml* ChildForWriting(const wchar_t* childName) {
        enXml* child = FindChild(childName);
        return child != nullptr ? child : CreateChild(childName);
    }
};
