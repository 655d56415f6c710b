#pragma once

// Comparison of a mixed audio buffer with a golden kept as a small 32-bit
// float WAV file under Tests/<area>/Golden/<name>.wav.
//
// - Samples are compared one by one within 1e-6. A golden that is missing,
//   unreadable, or of another rate, channel count or length fails; the actual
//   buffer and, when a golden was read, the difference (actual − golden) are
//   then written to the output folder as WAV files and named in the message.
// - The output folder and the rewrite on request (ORVEX_UPDATE_GOLDENS=1)
//   are those of the golden images (Tests/Support/GoldenFiles.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GoldenAudio
{
constexpr float kTolerance = 1e-6f;

// Interleaved float samples.
struct Buffer
{
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples;
};

// A 32-bit float WAV file (format 3, or extensible with float samples);
// false when it is not one.
bool ReadWav(const std::string& path, Buffer& buffer);
bool WriteWav(const std::string& path, const Buffer& buffer);

testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, const Buffer& actual);
} // namespace GoldenAudio
