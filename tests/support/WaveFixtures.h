#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The wave files of the sound tests, written by Python's wave module (see
// tests/platform/sound/wave_fixtures.py for the list) into a fresh folder once
// per test program.
namespace WaveFixtures {
// The folder of the files, or empty when /usr/bin/python3 could not write
// them (why then says what happened).
const std::string& Folder(std::string* why = nullptr);
// The bytes of one file ("mono16.wav"); empty when it is not there.
std::vector<uint8_t> Bytes(const std::string& name);
} // namespace WaveFixtures

// Skips the test when the fixtures are not there.
#define REQUIRE_WAVE_FIXTURES()                                                                                        \
    do {                                                                                                               \
        std::string whyNot;                                                                                            \
        if (WaveFixtures::Folder(&whyNot).empty())                                                                     \
            GTEST_SKIP() << "no wave fixtures: " << whyNot;                                                            \
    } while (false)
