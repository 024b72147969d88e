// SPDX-License-Identifier: ISC
// Element trees built from the input (any names and values, duplicate, nested and missing
// children), read through every typed getter and through the parameter store, then written back
// and read again.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "ParameterRoundTrip.h"

namespace {

// Mostly the names the store looks for, so that trees meet them; sometimes any text.
std::wstring ElementName(fuzzing::Input& input) {
    static const wchar_t* const kNames[] = {
        L"Frequency", L"AMPLITUDE",     L"Depth",         L"Ratio",  L"gain",
        L"Label",     L"SIZE_LSS_Blob", L"DATA_LSS_Blob", L"Preset", L""};
    return input.OneOf(kNames, 220, 24);
}

std::wstring AttributeName(fuzzing::Input& input) {
    static const wchar_t* const kNames[] = {L"Value", L"value", L"VALUE", L"Other", L""};
    return input.OneOf(kNames, 240, 12);
}

// Numbers in the forms that parsers meet, or any text.
std::wstring AttributeValue(fuzzing::Input& input) {
    static const wchar_t* const kValues[] = {
        L"0",   L"-1",   L"4294967295", L"2147483648", L"-2147483649", L"1e308", L"1e999",
        L"nan", L"-inf", L"0x10",       L" 12 ",       L"3.5abc",      L"",      L"0A1b",
        L"4",   L"FFFF", L"16777217",   L"-5",         L"1e-320",      L"+7"};
    return input.OneOf(kValues, 128, 80);
}

void ReadEveryWay(const enXml& element) {
    std::wstring text;
    int32_t integer = 0;
    float ratio = 0;
    double gain = 0;
    uint8_t bytes[64];
    for (const wchar_t* name : {L"Value", L"Other", L""}) {
        element.GetAttribute(name, text);
        element.GetAttributeInt(name, integer);
        element.GetAttributeFloat(name, ratio);
        element.GetAttributeDouble(name, gain);
        element.GetAttributeBinary(name, bytes, sizeof bytes);
        element.GetAttributeBinary(name, bytes, 0);
        element.GetAttributeBinary(name, bytes, -3);
    }
    for (const wchar_t* name : fuzzing::kParameterNames) {
        element.GetChildString(name, text);
        element.GetChildInt(name, integer);
        element.GetChildFloat(name, ratio);
        element.GetChildDouble(name, gain);
    }
    for (const coTree* node = element.GetFirstChild(); node != nullptr;
         node = node->GetNextSibling())
        ReadEveryWay(*static_cast<const enXml*>(node));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Input input(data, size);
    enXml root(L"Preset");
    enXml* current = &root;
    int depth = 0;
    for (int step = 0; step < 200 && !input.Done(); ++step) {
        switch (input.Byte() % 5) {
            case 0:
            case 1:
                current->CreateChild(ElementName(input).c_str());
                break;
            case 2: {
                const std::wstring name = AttributeName(input);
                current->SetAttribute(name.c_str(), AttributeValue(input));
                break;
            }
            case 3:
                if (auto* last = static_cast<enXml*>(current->GetLastChild()); last && depth < 8) {
                    current = last;
                    ++depth;
                }
                break;
            default:
                if (auto* parent = static_cast<enXml*>(current->GetParent())) {
                    current = parent;
                    --depth;
                }
                break;
        }
    }
    ReadEveryWay(root);
    fuzzing::CheckRoundTrip({nullptr, nullptr, nullptr, &root, true});
    return 0;
}
