/*
 * Reads and writes 32-bit float WAV files and compares a mixed buffer with a stored one.
 * MatchesGolden resolves the golden's path and lets Compare load it, check its shape and then
 * check every sample. On a mismatch Compare saves the actual buffer, and the difference where one
 * could be computed, and names those files in its message. Only a failed comparison with updates
 * requested goes on to GoldenFiles::StageUpdate, which gets WriteWav as its writer.
 */
#include "Tests/Support/GoldenAudio.h"

#include "Tests/Support/GoldenFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace GoldenAudio
{
namespace
{
// Built byte by byte, so neither the host's byte order nor the alignment of p matters; the caller
// must have checked that four bytes are there.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Returns text for a failure message: the path written, or a note in brackets when the folder or
// file could not be made, so a write problem never hides the comparison result.
std::string WriteInto(const Buffer& buffer, const std::string& folder, const std::string& file)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (std::filesystem::path(folder) / file).string();
    if (error || !WriteWav(path, buffer))
        return "(could not write " + path + ")";
    return path;
}
} // namespace

// Walks the RIFF chunks from offset 12 until a data chunk follows a usable format chunk. Other
// chunks are skipped, and so is a data chunk met before the format. On false, buffer may already
// hold the rate and channel count.
bool ReadWav(const std::string& path, Buffer& buffer)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = ReadU32(bytes.data() + at + 4);
        const uint8_t* body = bytes.data() + at + 8;
        // The loop condition guarantees at + 8 <= bytes.size(), so this subtraction cannot wrap;
        // adding size to at instead would need its own overflow check.
        if (size > bytes.size() - at - 8)
            return false;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16)
        {
            // IEEE float, plain (3) or extensible (0xFFFE with sub-format 3).
            const uint16_t tag = ReadU16(body);
            // The sub-format lies at offset 24 of the extensible form, hence the demand for 40
            // bytes before it is read.
            const bool isFloat = tag == 3 || (tag == 0xFFFE && size >= 40 && ReadU16(body + 24) == 3);
            if (!isFloat || ReadU16(body + 14) != 32)
                return false;
            buffer.channels = ReadU16(body + 2);
            buffer.rate = int(ReadU32(body + 4));
            haveFormat = buffer.channels > 0;
        }
        else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && haveFormat)
        {
            // Integer division drops a trailing partial sample: 10 bytes give 2 samples, and only
            // 8 bytes are copied.
            buffer.samples.resize(size / 4);
            std::memcpy(buffer.samples.data(), body, buffer.samples.size() * 4);
            return true;
        }
        // Chunks are padded to even length and the pad byte is not counted in size: a 5 byte chunk
        // advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

// Writes the plain format, tag 3, with a 16 byte format chunk, which ReadWav accepts. An existing
// file at path is overwritten.
bool WriteWav(const std::string& path, const Buffer& buffer)
{
    const uint32_t dataBytes = uint32_t(buffer.samples.size() * 4);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. Three stereo frames are 24 data bytes, so 60 is stored and the
    // file has 68 bytes.
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 3);
    PutU16(out, uint16_t(buffer.channels));
    PutU32(out, uint32_t(buffer.rate));
    PutU32(out, uint32_t(buffer.rate * buffer.channels * 4));
    PutU16(out, uint16_t(buffer.channels * 4));
    PutU16(out, 32);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    const uint8_t* samples = reinterpret_cast<const uint8_t*>(buffer.samples.data());
    out.insert(out.end(), samples, samples + dataBytes);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file);
}

namespace
{
testing::AssertionResult Compare(const std::string& goldenPath, const std::string& folder, const std::string& name,
                                 const Buffer& actual)
{
    Buffer golden;
    if (!ReadWav(goldenPath, golden))
        return testing::AssertionFailure()
               << "golden " << goldenPath << " is missing or not a float WAV; actual buffer written to "
               << WriteInto(actual, folder, name + ".actual.wav")
               << " (tools/update-goldens.sh makes goldens on purpose; none is written automatically)";
    // Has to come before the sample loop, which indexes the golden with positions of the actual
    // buffer.
    if (golden.rate != actual.rate || golden.channels != actual.channels ||
        golden.samples.size() != actual.samples.size())
        return testing::AssertionFailure()
               << "golden " << goldenPath << " has " << golden.samples.size() << " samples, " << golden.channels
               << " channels at " << golden.rate << " Hz; the actual buffer " << actual.samples.size() << ", "
               << actual.channels << " at " << actual.rate << "; actual buffer written to "
               << WriteInto(actual, folder, name + ".actual.wav");
    // Copied for its rate, channel count and length; each sample is overwritten in the loop.
    Buffer difference = actual;
    size_t differing = 0;
    size_t first = 0;
    float largest = 0.0f;
    for (size_t i = 0; i < actual.samples.size(); ++i)
    {
        const float delta = actual.samples[i] - golden.samples[i];
        difference.samples[i] = delta;
        // NaN differs too.
        if (!(std::fabs(delta) <= kTolerance))
        {
            if (differing++ == 0)
                first = i;
            // Once a NaN is stored it stays unless a later delta replaces it with another NaN:
            // std::max returns its first argument when the comparison is false, as it is for NaN.
            largest = std::isnan(delta) ? delta : std::max(largest, std::fabs(delta));
        }
    }
    if (differing == 0)
        return testing::AssertionSuccess();
    // Samples are interleaved, so the index splits by channel count: sample 7 of a stereo buffer
    // is frame 3, channel 1.
    return testing::AssertionFailure() << "golden " << goldenPath << ": " << differing << " of "
                                       << actual.samples.size() << " samples differ (largest " << largest
                                       << ", first at frame " << first / size_t(actual.channels) << " channel "
                                       << first % size_t(actual.channels) << "); actual buffer written to "
                                       << WriteInto(actual, folder, name + ".actual.wav") << ", difference to "
                                       << WriteInto(difference, folder, name + ".diff.wav");
}
} // namespace

testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, const Buffer& actual)
{
    const std::string goldenPath = GoldenFiles::GoldenPath(area, name, ".wav");
    // The comparison runs even when an update is requested, so a golden still within tolerance is
    // left untouched.
    testing::AssertionResult result = Compare(goldenPath, GoldenFiles::OutputFolder(area), name, actual);
    if (result || !GoldenFiles::UpdateRequested())
        return result;
    return GoldenFiles::StageUpdate(goldenPath, result,
                                    [&](const std::string& path) { return WriteWav(path, actual); });
}
} // namespace GoldenAudio
