// SPDX-License-Identifier: ISC
// The seven kinds of the parameter store read from a place, written back and read again: what
// was read once must come back unchanged from the second write onwards.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/ParameterStore.h"

namespace fuzzing {

inline const wchar_t* const kParameterNames[] = {L"Frequency", L"Amplitude", L"Depth", L"Ratio",
                                                 L"Gain",      L"Label",     L"Blob"};
inline constexpr const wchar_t* kParameterTypes = L"DWORD UINT INT FLOAT DOUBLE STRING LSS";

struct Place {
    const wchar_t* fileName;
    const wchar_t* section;
    HKEY rootKey;
    enXml* element;
    bool keepsStrings;  // false where reading trims spaces and quotes (INI files)
};

struct ParameterValues {
    uint32_t dword = 11;
    uint32_t uint = 22;
    int32_t integer = -33;
    float ratio = 0.5f;
    double gain = 0.25;
    std::wstring label = L"unchanged";
    vibrato::LssBlob blob{0, nullptr};

    ParameterValues() = default;
    ParameterValues(const ParameterValues&) = delete;
    ParameterValues& operator=(const ParameterValues&) = delete;
    ~ParameterValues() { delete[] blob.data; }

    void Load(const Place& place) {
        uint8_t* before = blob.data;
        vibrato::LoadParameters(place.fileName, place.section, place.rootKey, place.element,
                                kParameterNames, kParameterTypes, &dword, &uint, &integer, &ratio,
                                &gain, &label, &blob);
        // The store hands over a new buffer without releasing the one the variable held.
        if (blob.data != before) delete[] before;
        if (blob.length < 0 || blob.length > vibrato::kMaxLssLength) std::abort();
        if (blob.length > 0 && blob.data == nullptr) std::abort();
        // Every byte handed over must be addressable (the sanitizer checks the reads).
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < blob.length; ++i) sum = sum + blob.data[i];
    }
    int Save(const Place& place) {
        return vibrato::SaveParameters(place.fileName, place.section, place.rootKey, place.element,
                                       kParameterNames, kParameterTypes, &dword, &uint, &integer,
                                       &ratio, &gain, &label, &blob);
    }
};

template <class T>
bool SameNumber(T a, T b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool Same(const ParameterValues& a, const ParameterValues& b, bool compareStrings) {
    return a.dword == b.dword && a.uint == b.uint && a.integer == b.integer &&
           SameNumber(a.ratio, b.ratio) && SameNumber(a.gain, b.gain) &&
           (!compareStrings || a.label == b.label) && a.blob.length == b.blob.length &&
           (a.blob.length == 0 || std::memcmp(a.blob.data, b.blob.data, a.blob.length) == 0);
}

// Reads the place, then writes and reads twice: the values of the two later reads must agree
// (the first write may still round a floating value to its stored text).
inline void CheckRoundTrip(const Place& place) {
    ParameterValues first;
    first.Load(place);
    if (first.Save(place) != 1) return;
    ParameterValues second;
    second.Load(place);
    if (second.Save(place) != 1) return;
    ParameterValues third;
    third.Load(place);
    if (!Same(second, third, place.keepsStrings)) std::abort();
}

}  // namespace fuzzing
