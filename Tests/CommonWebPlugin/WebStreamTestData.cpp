/*
 * Builds the bytes of web stream files, valid or deliberately wrong, for the tests to parse.
 * AppendU32 and AppendString are the base of the header and directory builders; BuildBody puts
 * file contents behind a directory, and BuildWebStreamFile joins a header to a body that it
 * compresses or stores. Sizes that depend on the finished bytes are filled in afterwards, either
 * by patching them in place or by building the header a second time.
 */
#include "Tests/CommonWebPlugin/WebStreamTestData.h"

#include <cstring>
#include <lzma.h>
#include <stdexcept>
#include <tuple>

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void AppendU32(Bytes& bytes, UInt32 value)
{
    bytes.push_back(UInt8(value >> 24));
    bytes.push_back(UInt8(value >> 16));
    bytes.push_back(UInt8(value >> 8));
    bytes.push_back(UInt8(value));
}

// The closing 0 marks the end of the text, so an empty text still takes one byte.
void AppendString(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

Bytes BuildHeader(const TestHeader& header)
{
    Bytes bytes;
    AppendString(bytes, header.signature);
    AppendU32(bytes, header.formatVersion);
    AppendString(bytes, header.playerVersion);
    AppendString(bytes, header.engineRevision);
    AppendU32(bytes, header.reserved);
    // The header size precedes fields of varying length, so four zero bytes hold its place until
    // the total is known.
    const size_t headerSizeAt = bytes.size();
    AppendU32(bytes, 0);
    AppendU32(bytes, header.levelsNeededBeforeReady);
    AppendU32(bytes, UInt32(header.levels.size()));
    for (const auto& level : header.levels)
    {
        AppendU32(bytes, level.first);
        AppendU32(bytes, level.second);
    }
    if (header.formatVersion >= 2)
        AppendU32(bytes, header.completeFileSize);
    if (header.formatVersion >= 3)
        AppendU32(bytes, 0xDEADBEEF);
    // Done before the size is taken, so the padding counts as part of the header.
    bytes.resize(bytes.size() + header.padding, 0xAB);
    const UInt32 headerSize = header.headerSizeOverride != 0 ? header.headerSizeOverride : UInt32(bytes.size());
    bytes[headerSizeAt] = UInt8(headerSize >> 24);
    bytes[headerSizeAt + 1] = UInt8(headerSize >> 16);
    bytes[headerSizeAt + 2] = UInt8(headerSize >> 8);
    bytes[headerSizeAt + 3] = UInt8(headerSize);
    return bytes;
}

// Writes the entries as given without comparing them to any body, so a test can describe ranges
// that don't exist.
Bytes BuildDirectory(const std::vector<std::tuple<std::string, UInt32, UInt32>>& entries)
{
    Bytes bytes;
    AppendU32(bytes, UInt32(entries.size()));
    for (const auto& entry : entries)
    {
        AppendString(bytes, std::get<0>(entry));
        AppendU32(bytes, std::get<1>(entry));
        AppendU32(bytes, std::get<2>(entry));
    }
    return bytes;
}

// Offsets count from the start of the body, so the directory's length must be known before its
// entries are made. Files "a" with 3 bytes and "bc" with 5 give 4 + 10 + 11 = 25, hence offsets 25
// and 28 and a body of 33 bytes.
Bytes BuildBody(const std::vector<TestFile>& files)
{
    // Must match what BuildDirectory writes: a count of 4 bytes, then per file the name, its 0 and
    // two numbers of 4 bytes.
    size_t directorySize = 4;
    for (const TestFile& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::vector<std::tuple<std::string, UInt32, UInt32>> entries;
    size_t offset = directorySize;
    for (const TestFile& file : files)
    {
        entries.emplace_back(file.name, UInt32(offset), UInt32(file.contents.size()));
        offset += file.contents.size();
    }
    Bytes body = BuildDirectory(entries);
    for (const TestFile& file : files)
        body.insert(body.end(), file.contents.begin(), file.contents.end());
    return body;
}

Bytes CompressLzma(const Bytes& body, bool patchSize, UInt32 preset)
{
    lzma_options_lzma options;
    // liblzma returns true here when the preset is not supported.
    if (lzma_lzma_preset(&options, preset))
        throw std::runtime_error("lzma preset");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder");
    Bytes out(body.size() + body.size() / 2 + 4096);
    stream.next_in = body.data();
    stream.avail_in = body.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret result;
    // LZMA_OK means the encoder has not finished, so the buffer is doubled and the call repeated.
    // Resizing can move the buffer, so next_out is set again from the bytes already used.
    while ((result = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK)
    {
        const size_t used = out.size() - stream.avail_out;
        out.resize(out.size() * 2);
        stream.next_out = out.data() + used;
        stream.avail_out = out.size() - used;
    }
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code");
    out.resize(stream.total_out);
    lzma_end(&stream);
    if (patchSize)
    {
        UInt64 size = body.size();
        // Least significant byte first, unlike the numbers of the web stream header: a body of
        // 1000 bytes puts E8 in byte 5, 03 in byte 6 and 0 in the rest.
        for (int i = 0; i < 8; ++i)
            out[5 + i] = UInt8(size >> (8 * i));
    }
    return out;
}

// The header is taken by value, so the sizes filled in here don't reach the caller's copy.
Bytes BuildWebStreamFile(TestHeader header, const Bytes& body, UInt32 preset)
{
    const bool compressed = header.signature == "OrvexWeb";
    Bytes stored = compressed ? CompressLzma(body, true, preset) : body;
    for (auto& level : header.levels)
    {
        if (level.second == 0xFFFFFFFF)
            level.second = UInt32(body.size());
    }
    // The first build only serves to measure the header. The file size field is always four bytes
    // wide, so the second build has the same length: a 64-byte header and 1000 stored bytes give
    // 1064.
    Bytes headerBytes = BuildHeader(header);
    if (header.formatVersion >= 2)
    {
        header.completeFileSize = UInt32(headerBytes.size() + stored.size());
        headerBytes = BuildHeader(header);
    }
    headerBytes.insert(headerBytes.end(), stored.begin(), stored.end());
    return headerBytes;
}

std::string MakeContents(size_t size, UInt32 seed)
{
    static const char* const words[] = {"orvex ", "level ", "mesh ", "texture ", "shader ", "physics ", "\n", "42 "};
    std::string text;
    text.reserve(size);
    UInt32 state = seed * 2654435761u + 1;
    while (text.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        // Uses the top bits because the low bits of such a generator repeat after a short cycle.
        // The 8 must stay the number of words.
        text += words[(state >> 24) % 8];
    }
    // The last word may run past the size and is cut off, so the length is exact.
    text.resize(size);
    return text;
}

std::string MakeRandomContents(size_t size, UInt32 seed)
{
    std::string text(size, '\0');
    // The seed has 32 bits and can't clear the upper half of the constant. The state thus never
    // starts at 0, where the shifts and XORs would yield zeros for ever.
    UInt64 state = 0x9E3779B97F4A7C15ull ^ seed;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        text[i] = char(state >> 24);
    }
    return text;
}
