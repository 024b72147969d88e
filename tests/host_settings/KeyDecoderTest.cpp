// SPDX-License-Identifier: ISC
// Keys from the bytes a terminal sends: whole sequences, sequences split across reads, and the
// Escape key told apart from the start of a sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/settings/TerminalKeys.h"

namespace {

using host::settings::Key;
using host::settings::KeyDecoder;

std::vector<Key> Drain(KeyDecoder& decoder) {
    std::vector<Key> keys;
    while (const auto key = decoder.Next()) keys.push_back(*key);
    return keys;
}

struct Row {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
};

const Row kRows[] = {
    {"tab", "\t", {Key::Tab}},
    {"shift tab", "\x1b[Z", {Key::ShiftTab}},
    {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {Key::Up, Key::Down, Key::Right, Key::Left}},
    {"application cursor keys",
     "\x1bOA\x1bOB\x1bOC\x1bOD",
     {Key::Up, Key::Down, Key::Right, Key::Left}},
    {"home and end, every form",
     "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {Key::Home, Key::End, Key::Home, Key::End, Key::Home, Key::End, Key::Home, Key::End}},
    {"page keys", "\x1b[5~\x1b[6~", {Key::PageUp, Key::PageDown}},
    {"with modifiers", "\x1b[1;5C\x1b[5;2~", {Key::Right, Key::PageUp}},
    {"quit", "qQ", {Key::Quit, Key::Quit}},
    {"escape before a character", "\x1bq", {Key::Escape, Key::Quit}},
    {"unknown sequences and characters",
     "\x1b[2~\x1b[99Xa\x1b[1;2P\t",
     {Key::Other, Key::Other, Key::Other, Key::Other, Key::Tab}},
    {"a broken sequence", "\x1b[1\t", {Key::Other, Key::Tab}},
};

TEST(KeyDecoder, DecodesWholeInput) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        KeyDecoder decoder;
        decoder.Feed(row.bytes);
        EXPECT_EQ(Drain(decoder), row.keys);
        EXPECT_FALSE(decoder.WaitsForMore());
    }
}

TEST(KeyDecoder, DecodesInputThatArrivesByteByByte) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        KeyDecoder decoder;
        std::vector<Key> keys;
        for (char byte : row.bytes) {
            decoder.Feed(std::string(1, byte));
            for (Key key : Drain(decoder)) keys.push_back(key);
        }
        EXPECT_EQ(keys, row.keys);
    }
}

TEST(KeyDecoder, ALoneEscapeIsTheEscapeKeyOnlyOnceNothingFollows) {
    KeyDecoder decoder;
    decoder.Feed("\t\x1b");
    EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Tab});
    EXPECT_TRUE(decoder.WaitsForMore());
    decoder.Flush();
    EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Escape});
    EXPECT_FALSE(decoder.WaitsForMore());

    // A flush applies to what was there; the next sequence is waited for again.
    decoder.Feed("\x1b");
    EXPECT_TRUE(decoder.WaitsForMore());
    decoder.Feed("[C");
    EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Right});

    decoder.Feed("\x1bO");
    EXPECT_TRUE(decoder.WaitsForMore());
    decoder.Flush();
    EXPECT_EQ(Drain(decoder), (std::vector<Key>{Key::Escape, Key::Other}));
}

}  // namespace
