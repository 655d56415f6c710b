/*
 * Checks the three answers of ParseWebStreamHeader: complete, more data needed, and invalid. The
 * usual path is that TwoLevels gives a well-formed set of fields, a test changes the one it is
 * about, BuildHeader turns them into bytes and Parse hands those over as a begin and end pointer.
 * A header that is merely cut short has to ask for more data, while a wrong signature or
 * impossible level numbers have to be refused. Two parameterized suites repeat one check over
 * format versions and over malformed headers.
 */
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"

#include <gtest/gtest.h>

namespace
{
int Parse(const Bytes& bytes, WebStreamHeader& header)
{
    // An empty vector gives begin equal to end, possibly both null; the cut at 0 in the version
    // test comes through here that way.
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
}

// With the default texts the fields up to the end of the level table take 60 bytes; version 2
// makes that 64 and version 3 makes it 68.
TestHeader TwoLevels(UInt32 version)
{
    TestHeader header;
    header.formatVersion = version;
    header.levelsNeededBeforeReady = 1;
    header.levels = {{11, 1000}, {22, 5000}};
    header.completeFileSize = 777;
    return header;
}
} // namespace

TEST(WebStreamHeader, ReadsEveryFieldOfACompressedHeader)
{
    TestHeader fields = TwoLevels(3);
    // Four different bytes, so that a wrong byte order shows in the value read back.
    fields.reserved = 0x01020304;
    const Bytes bytes = BuildHeader(fields);
    WebStreamHeader header;
    ASSERT_EQ(kWebStreamHeaderComplete, Parse(bytes, header));
    EXPECT_TRUE(header.complete);
    EXPECT_TRUE(header.compressed);
    EXPECT_EQ(3u, header.formatVersion);
    EXPECT_EQ("3.5.7f6", header.playerVersion);
    EXPECT_EQ("a1b2c3", header.engineRevision);
    EXPECT_EQ(0x01020304u, header.reserved);
    EXPECT_EQ(bytes.size(), header.headerSize);
    EXPECT_EQ(777u, header.completeFileSize);
    EXPECT_EQ(1u, header.levelsNeededBeforeReady);
    // An assertion that stops the test, because the lines below index the levels.
    ASSERT_EQ(2u, header.levels.size());
    EXPECT_EQ(11u, header.levels[0].reserved);
    EXPECT_EQ(1000u, header.levels[0].endOffset);
    EXPECT_EQ(5000u, header.levels[1].endOffset);
}

TEST(WebStreamHeader, StoredSignatureIsNotCompressed)
{
    TestHeader fields = TwoLevels(2);
    // As long as the default signature, so the bytes after it keep their places.
    fields.signature = "OrvexRaw";
    WebStreamHeader header;
    ASSERT_EQ(kWebStreamHeaderComplete, Parse(BuildHeader(fields), header));
    EXPECT_FALSE(header.compressed);
}

struct VersionCase
{
    UInt32 version;
    // Bytes after the level table that the version reads.
    size_t trailingBytes;
    // TwoLevels asks for 777, but BuildHeader leaves the field out for version 1, so the parsed
    // value stays 0 there.
    UInt32 expectedCompleteSize;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of VersionCase.
void PrintTo(const VersionCase& value, std::ostream* os)
{
    *os << "version " << value.version;
}

class WebStreamHeaderVersion : public testing::TestWithParam<VersionCase>
{
};

// Version 1 reads no file size, 2 reads it, 3 and later read one more u32.
// The header size is set to end at the level table, so only the version's
// own trailing fields decide whether a cut header needs more bytes.
TEST_P(WebStreamHeaderVersion, ReadsTheTrailingFieldsOfItsVersion)
{
    const VersionCase& param = GetParam();
    TestHeader fields = TwoLevels(param.version);
    const size_t fullSize = BuildHeader(fields).size();
    // Comes to 60 for each of the cases: for version 3 it is 68 - 8. Cuts at 60 to 67 then satisfy
    // the stated header size and still lack trailing fields.
    fields.headerSizeOverride = UInt32(fullSize - param.trailingBytes);
    const Bytes bytes = BuildHeader(fields);

    WebStreamHeader header;
    ASSERT_EQ(kWebStreamHeaderComplete, Parse(bytes, header));
    EXPECT_EQ(param.expectedCompleteSize, header.completeFileSize);
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        // A fresh header for each cut, so that nothing parsed from a shorter one carries over.
        WebStreamHeader partial;
        EXPECT_EQ(kWebStreamHeaderNeedsMoreData, Parse(Bytes(bytes.begin(), bytes.begin() + cut), partial))
            << "cut at " << cut;
        EXPECT_FALSE(partial.complete);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, WebStreamHeaderVersion,
                         testing::Values(VersionCase{1, 0, 0}, VersionCase{2, 4, 777}, VersionCase{3, 8, 777},
                                         VersionCase{7, 8, 777}));

TEST(WebStreamHeader, HeaderSizeLargerThanTheFieldsIsSkipped)
{
    TestHeader fields = TwoLevels(3);
    // The fields end at byte 68 and the stated header size becomes 168.
    fields.padding = 100;
    const Bytes bytes = BuildHeader(fields);
    WebStreamHeader header;
    ASSERT_EQ(kWebStreamHeaderComplete, Parse(bytes, header));
    EXPECT_EQ(bytes.size(), header.headerSize);

    // Every byte up to the header size must be there.
    WebStreamHeader partial;
    // The byte taken away is padding, so the fields can all be read and only the header size calls
    // for more.
    EXPECT_EQ(kWebStreamHeaderNeedsMoreData, Parse(Bytes(bytes.begin(), bytes.end() - 1), partial));
}

struct InvalidCase
{
    const char* what;
    TestHeader header;
};

void PrintTo(const InvalidCase& value, std::ostream* os)
{
    *os << value.what;
}

class WebStreamHeaderInvalid : public testing::TestWithParam<InvalidCase>
{
};

// The header is built whole, so a refusal comes from its contents and not from a lack of bytes.
TEST_P(WebStreamHeaderInvalid, IsNotAWebStream)
{
    WebStreamHeader header;
    EXPECT_EQ(kWebStreamHeaderInvalid, Parse(BuildHeader(GetParam().header), header)) << GetParam().what;
    EXPECT_FALSE(header.complete);
}

namespace
{
TestHeader WithSignature(const char* signature)
{
    TestHeader header = TwoLevels(2);
    header.signature = signature;
    return header;
}

// Asks for 3 levels while the table has 2, a number that could never be reached.
TestHeader NeedingMoreLevelsThanItHas()
{
    TestHeader header = TwoLevels(2);
    header.levelsNeededBeforeReady = 3;
    return header;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, WebStreamHeaderInvalid,
                         testing::Values(InvalidCase{"other signature", WithSignature("OtherWeb")},
                                         InvalidCase{"lower-case signature", WithSignature("orvexweb")},
                                         InvalidCase{"empty signature", WithSignature("")},
                                         InvalidCase{"levels needed above the level count",
                                                     NeedingMoreLevelsThanItHas()}));

// Patches the count in finished bytes, because BuildHeader always writes the real number of
// levels. The header size stays 64: with the count ending at byte 44, three levels of 8 bytes
// would end at 68, so 3 is the smallest count that no longer fits.
TEST(WebStreamHeader, LevelCountBeyondTheHeaderSizeIsInvalid)
{
    // The two largest counts also test the arithmetic: 0xFFFFFFFF * 8 wraps in 32 bits, and
    // 0x1FFFFFFF * 8 is 0xFFFFFFF8, which wraps once the 44 bytes before the table are added.
    for (UInt32 count : {3u, 1000u, 0x1FFFFFFFu, 0xFFFFFFFFu})
    {
        TestHeader fields = TwoLevels(2);
        // Zero needed levels can't exceed any count, which leaves the count as the only thing
        // wrong.
        fields.levelsNeededBeforeReady = 0;
        Bytes bytes = BuildHeader(fields);
        // Signature, version, two texts, reserved, header size, needed: the
        // level count follows.
        const size_t countAt = 9 + 4 + fields.playerVersion.size() + 1 + fields.engineRevision.size() + 1 + 4 + 4 + 4;
        bytes[countAt] = UInt8(count >> 24);
        bytes[countAt + 1] = UInt8(count >> 16);
        bytes[countAt + 2] = UInt8(count >> 8);
        bytes[countAt + 3] = UInt8(count);
        WebStreamHeader header;
        EXPECT_EQ(kWebStreamHeaderInvalid, Parse(bytes, header)) << count;
        EXPECT_TRUE(header.levels.empty());
    }
}

TEST(WebStreamHeader, EmptyLevelTableParses)
{
    TestHeader fields = TwoLevels(2);
    // Has to go down with the table: one needed level out of none would be refused as in the Cases
    // suite.
    fields.levelsNeededBeforeReady = 0;
    fields.levels.clear();
    WebStreamHeader header;
    EXPECT_EQ(kWebStreamHeaderComplete, Parse(BuildHeader(fields), header));
    EXPECT_TRUE(header.levels.empty());
}

TEST(WebStreamHeader, NoBytesNeedMore)
{
    WebStreamHeader header;
    const UInt8 byte = 'O';
    // An empty range at a real address and one made of null pointers must give the same answer;
    // neither may be read from.
    EXPECT_EQ(kWebStreamHeaderNeedsMoreData, ParseWebStreamHeader(header, &byte, &byte));
    EXPECT_EQ(kWebStreamHeaderNeedsMoreData, ParseWebStreamHeader(header, nullptr, nullptr));
}
