/*
 * Pushes LZMA-compressed bodies through CompressedFileStreamMemory and checks the sizes, blocks,
 * listed files and error texts that come out. A body is a directory followed by file contents;
 * CompressLzma puts a 13-byte header before the data, five property bytes and then an eight-byte
 * little-endian size. The first FeedData call has to carry that whole header, while later calls
 * may cut the data anywhere. Files appear only when ReadDirectoryFromFirstBlock is called after
 * feeding, and a truncated stream shows itself by its processed size, not by an error.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/CommonWebPlugin/FileStreamTestSupport.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Feeds all the bytes, going round the list of piece sizes as often as needed: {13, 1, 7, 4096}
// gives 13, 1, 7, 4096, 13 and so on. The list must not be empty, and a sum of zero would never
// end the loop.
void FeedInPieces(FileStream& stream, const Bytes& bytes, const std::vector<size_t>& pieces)
{
    size_t offset = 0;
    size_t index = 0;
    while (offset < bytes.size())
    {
        // Cutting the piece to what is left lets a size such as 1u << 30 mean "everything in one
        // call".
        const size_t piece = std::min(pieces[index++ % pieces.size()], bytes.size() - offset);
        stream.FeedData(bytes.data() + offset, int(piece));
        offset += piece;
    }
}

// The five property bytes as ten lower-case hex digits, as the header error prints them. Needs at
// least five bytes.
std::string PropsText(const Bytes& lzma)
{
    return Format("%02x%02x%02x%02x%02x", lzma[0], lzma[1], lzma[2], lzma[3], lzma[4]);
}

// Together 520000 bytes of contents.
const std::vector<TestFile> kCompressedFiles = {
    {"mainData", MakeContents(150000, 1)},
    {"sharedassets0.assets", MakeRandomContents(70000, 2)},
    {"level0", MakeContents(300000, 3)},
};
} // namespace

// The parameter is the list of piece sizes given to FeedInPieces.
class CompressedFileStreamPieces : public testing::TestWithParam<std::vector<size_t>>
{
};

// The header carries the real size; whatever the piece sizes, the whole body
// ends up in the blocks and every file is listed.
TEST_P(CompressedFileStreamPieces, DecodesTheWholeBodyIntoBlocks)
{
    const Bytes body = BuildBody(kCompressedFiles);
    const Bytes lzma = CompressLzma(body);
    CompressedFileStreamMemory stream;
    FeedInPieces(stream, lzma, GetParam());
    ASSERT_EQ("", stream.GetErrorText());
    EXPECT_EQ(int(body.size()), stream.GetTotalSize());
    EXPECT_EQ(int(body.size()), stream.GetProcessedSize());
    // The division rounds down and the extra block takes the remainder.
    EXPECT_EQ(int(body.size()) / kFileStreamBlockSize + 1, stream.GetBlockCount());

    ASSERT_TRUE(stream.ReadDirectoryFromFirstBlock());
    ASSERT_EQ(kCompressedFiles.size(), stream.GetFiles().size());
    for (size_t i = 0; i < kCompressedFiles.size(); ++i)
    {
        const FileEntry& entry = stream.GetFiles()[i];
        EXPECT_EQ(kCompressedFiles[i].name, entry.name);
        // ReadFromBlocks is given only the entry, so the entry has to carry the stream's blocks.
        EXPECT_EQ(stream.GetBlocks(), entry.blocks);
        EXPECT_EQ(kCompressedFiles[i].contents, ReadFromBlocks(entry));
    }

    stream.Finish();
    // Listed files stay readable after Finish.
    EXPECT_EQ(kCompressedFiles[2].contents, ReadFromBlocks(stream.GetFiles()[2]));
}

// Every list starts with 13 or more, as a shorter first piece is refused. A first piece of 13
// delivers the header with no data, and 20 delivers it with seven bytes of data.
INSTANTIATE_TEST_SUITE_P(Pieces, CompressedFileStreamPieces,
                         testing::Values(std::vector<size_t>{1u << 30}, std::vector<size_t>{13, 1, 7, 4096},
                                         std::vector<size_t>{13, 65536}, std::vector<size_t>{20, 131072, 3},
                                         std::vector<size_t>{999, 1}));

TEST(CompressedFileStream, FilesAreListedOnceTheirBytesAreStored)
{
    const Bytes body = BuildBody(kCompressedFiles);
    const Bytes lzma = CompressLzma(body);
    CompressedFileStreamMemory stream;
    // Header plus a little data: the directory (first bytes) decodes, the
    // files do not yet.
    size_t fed = 0;
    // The first call brings the header and seven data bytes; single bytes after that stop the loop
    // soon after 200 decoded bytes, far short of the first file's 150000.
    while (stream.GetProcessedSize() < 200)
    {
        stream.FeedData(lzma.data() + fed, fed == 0 ? 20 : 1);
        fed += fed == 0 ? 20 : 1;
    }
    // True with no files listed: the result alone does not tell that any file is ready.
    ASSERT_TRUE(stream.ReadDirectoryFromFirstBlock());
    EXPECT_TRUE(stream.GetFiles().empty());

    stream.FeedData(lzma.data() + fed, int(lzma.size() - fed));
    // A repeated call picks up the files completed since the last one, without listing any twice.
    ASSERT_TRUE(stream.ReadDirectoryFromFirstBlock());
    EXPECT_EQ(kCompressedFiles.size(), stream.GetFiles().size());
}

TEST(CompressedFileStream, BytesAfterTheTotalSizeAreIgnored)
{
    const Bytes body = BuildBody(kCompressedFiles);
    Bytes lzma = CompressLzma(body);
    // The encoder's end marker already follows the body; add junk on top.
    lzma.insert(lzma.end(), 5000, 0x5A);
    CompressedFileStreamMemory stream;
    // With 5000 junk bytes and pieces of 4000, at least one call holds nothing but junk, so calls
    // made after the body is complete are covered too.
    FeedInPieces(stream, lzma, {4000});
    EXPECT_EQ("", stream.GetErrorText());
    EXPECT_EQ(int(body.size()), stream.GetProcessedSize());
}

TEST(CompressedFileStream, BodyWhoseSizeIsAMultipleOfTheBlockSizeGetsOneSpareBlock)
{
    Bytes body = BuildBody({{"a", MakeContents(2 * kFileStreamBlockSize, 4)}});
    // The directory comes on top of two blocks of contents, so this cuts the body to exactly two
    // blocks. The file loses its tail, which doesn't matter as the directory is not read here.
    body.resize(2 * kFileStreamBlockSize);
    CompressedFileStreamMemory stream;
    const Bytes lzma = CompressLzma(body);
    stream.FeedData(lzma.data(), int(lzma.size()));
    ASSERT_EQ("", stream.GetErrorText());
    // 2 / 1 + 1 in whole blocks: the last one stays empty.
    EXPECT_EQ(3, stream.GetBlockCount());
}

TEST(CompressedFileStream, ShortFirstPieceIsRefusedAndLaterDataIgnored)
{
    const Bytes lzma = CompressLzma(BuildBody(kCompressedFiles));
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), 12);
    EXPECT_EQ("Invalid Orvex Web File (LZMA header to short, got 12, needed 13).", stream.GetErrorText());
    // A complete header now comes too late: the first error stays and nothing is decoded.
    stream.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("Invalid Orvex Web File (LZMA header to short, got 12, needed 13).", stream.GetErrorText());
    EXPECT_EQ(0, stream.GetProcessedSize());
}

// The header's eight-byte size as two 32-bit halves.
struct SizeFieldCase
{
    UInt32 low;
    UInt32 high;
};

// GoogleTest finds this by argument lookup and uses it to name the values in failure messages,
// high half first: 2^31 prints as 0:80000000.
void PrintTo(const SizeFieldCase& value, std::ostream* os)
{
    *os << std::hex << value.high << ":" << value.low;
}

class CompressedFileStreamSizeField : public testing::TestWithParam<SizeFieldCase>
{
};

// Sizes of 2^31 and more, the unpatched all-ones "unknown size" among them,
// cannot be a body here.
TEST_P(CompressedFileStreamSizeField, LargeSizesAreRefused)
{
    Bytes lzma = CompressLzma(BuildBody(kCompressedFiles), false);
    // Overwrites all eight size bytes, low half at 5 to 8 and high half at 9 to 12, lowest byte
    // first. A low half of 0x80000000 becomes 00 00 00 80. The property bytes stay as they were,
    // so only the size can cause the refusal.
    for (int i = 0; i < 4; ++i)
    {
        lzma[5 + i] = UInt8(GetParam().low >> (8 * i));
        lzma[9 + i] = UInt8(GetParam().high >> (8 * i));
    }
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("Invalid Orvex Web File (Couldn't Decode LZMA Header, Error 8, props: " + PropsText(lzma) + ")",
              stream.GetErrorText());
    EXPECT_EQ(0, stream.GetProcessedSize());
    // The size is refused before any block exists for it.
    EXPECT_EQ(0, stream.GetBlockCount());
}

// 2^31 is the smallest size that no longer fits an int; the last case fills the low half alone.
INSTANTIATE_TEST_SUITE_P(Sizes, CompressedFileStreamSizeField,
                         testing::Values(SizeFieldCase{0xFFFFFFFFu, 0xFFFFFFFFu}, SizeFieldCase{0x80000000u, 0},
                                         SizeFieldCase{0xFFFFFFFFu, 0}));

// Here the size bytes are left untouched, which shows that the encoder's own header is refused
// unless CompressLzma patches it.
TEST(CompressedFileStream, UnpatchedHeaderAsTheEncoderWritesItIsRefused)
{
    const Bytes lzma = CompressLzma(BuildBody(kCompressedFiles), false);
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("Invalid Orvex Web File (Couldn't Decode LZMA Header, Error 8, props: " + PropsText(lzma) + ")",
              stream.GetErrorText());
}

TEST(CompressedFileStream, RejectedPropertiesPrintTheDecoderError)
{
    Bytes lzma = CompressLzma(BuildBody(kCompressedFiles));
    // The byte is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224, and 0xE1 is 225. The
    // size field is valid here, yet the message is the same as for a refused size.
    lzma[0] = 0xE1; // lc/lp/pb beyond 224
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("Invalid Orvex Web File (Couldn't Decode LZMA Header, Error 8, props: " + PropsText(lzma) + ")",
              stream.GetErrorText());
}

TEST(CompressedFileStream, CorruptDataIsADecompressionFailure)
{
    Bytes lzma = CompressLzma(BuildBody(kCompressedFiles));
    // Byte 13 is the first after the header, so the header passes and the failure comes from
    // decoding.
    lzma[13] = 0xFF; // the range coder's first byte must be 0
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("Invalid Orvex Web File (Decompression Failure).", stream.GetErrorText());
}

// The LZMA data ends (end marker) before the size the header promises: more
// bytes cannot make progress, which ends decoding instead of spinning.
TEST(CompressedFileStream, DataEndingBeforeTheTotalSizeFailsOnFurtherBytes)
{
    const Bytes body = BuildBody(kCompressedFiles);
    Bytes lzma = CompressLzma(body);
    // Only the low four size bytes need rewriting, since the body is far below 4 GB.
    const UInt32 promised = UInt32(body.size() + 100);
    for (int i = 0; i < 4; ++i)
        lzma[5 + i] = UInt8(promised >> (8 * i));

    // All input is used up at the end marker, so 100 bytes are missing but no error is set.
    CompressedFileStreamMemory exact;
    exact.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("", exact.GetErrorText());
    EXPECT_EQ(int(body.size()), exact.GetProcessedSize());
    EXPECT_EQ(int(promised), exact.GetTotalSize());

    CompressedFileStreamMemory trailing;
    // The 64 extra bytes arrive in the same call, and input left over while the size is still
    // unmet is what fails.
    lzma.insert(lzma.end(), 64, 0x00);
    trailing.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("Invalid Orvex Web File (Decompression Failure).", trailing.GetErrorText());
}

TEST(CompressedFileStream, TruncatedDataStopsShortWithoutError)
{
    const Bytes body = BuildBody(kCompressedFiles);
    const Bytes lzma = CompressLzma(body);
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), int(lzma.size() / 2));
    // Finish does not report the missing half; a caller has to compare the processed size with the
    // total.
    stream.Finish();
    EXPECT_EQ("", stream.GetErrorText());
    EXPECT_GT(stream.GetProcessedSize(), 0);
    EXPECT_LT(stream.GetProcessedSize(), stream.GetTotalSize());
}

TEST(CompressedFileStream, EmptyBodyDecodesNothing)
{
    // A size of zero is valid, unlike the oversized ones, and reading the directory then succeeds
    // too.
    const Bytes lzma = CompressLzma(Bytes());
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("", stream.GetErrorText());
    EXPECT_EQ(0, stream.GetTotalSize());
    EXPECT_EQ(0, stream.GetProcessedSize());
    EXPECT_TRUE(stream.ReadDirectoryFromFirstBlock());
}

// The largest preset asks for a 64 MB dictionary; the body needs far less.
TEST(CompressedFileStream, LargeDictionaryPresetDecodes)
{
    const Bytes body = BuildBody({{"small", MakeContents(5000, 9)}});
    // The last argument is the encoder preset.
    const Bytes lzma = CompressLzma(body, true, 9);
    CompressedFileStreamMemory stream;
    stream.FeedData(lzma.data(), int(lzma.size()));
    EXPECT_EQ("", stream.GetErrorText());
    EXPECT_EQ(int(body.size()), stream.GetProcessedSize());
    ASSERT_TRUE(stream.ReadDirectoryFromFirstBlock());
    EXPECT_EQ(1u, stream.GetFiles().size());
}
