// How a web stream of each kind ends when its body cannot make its levels
// complete: every waiter must see an error instead of waiting for ever.

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"
#include "Tests/CommonWebPlugin/CacheTestFixture.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
const char kEndedStreamURL[] = "http://example.com/levels/game.orvexweb";
const char kBadLength[] = "Bad file length.";
const char kDirectoryError[] = "Invalid Orvex Web File (Can't read Directory).";

const std::vector<TestFile>& EndedStreamFiles()
{
    static const std::vector<TestFile> files = {
        {"mainData", MakeContents(40000, 71)},
        {"level0", MakeRandomContents(30000, 72)},
    };
    return files;
}

enum Damage
{
    // The download ends right after the web stream header.
    kHeaderOnly,
    // The body states a size of 0 or 1 bytes (the LZMA size field, or the
    // complete file size of a stored body) and holds that many.
    kStatedSizeZero,
    kStatedSizeOne,
    // A level ends one byte past the whole body.
    kLevelPastBody,
    // No level at all: never ready, but no error either.
    kNoLevels,
};

struct Kind
{
    const char* signature;
    bool cached;
};

struct EndCase
{
    Kind kind;
    Damage damage;
    // Empty: the stream ends without error.
    const char* error;
};

void PrintTo(const EndCase& value, std::ostream* os)
{
    *os << value.kind.signature << (value.kind.cached ? " cached" : " in memory") << ", damage " << int(value.damage);
}

void PatchLittleEndianU64(Bytes& bytes, size_t at, UInt64 value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = UInt8(value >> (8 * i));
}

Bytes DamagedFile(const Kind& kind, Damage damage)
{
    const Bytes body = BuildBody(EndedStreamFiles());
    TestHeader header;
    header.signature = kind.signature;
    header.levelsNeededBeforeReady = 1;
    header.levels = {{0, UInt32(body.size())}};
    if (damage == kLevelPastBody)
        header.levels = {{0, UInt32(body.size() + 1)}};
    if (damage == kNoLevels)
    {
        header.levelsNeededBeforeReady = 0;
        header.levels.clear();
    }
    Bytes file = BuildWebStreamFile(header, body);
    const size_t headerSize = BuildHeader(header).size();
    if (damage == kHeaderOnly)
        file.resize(headerSize);
    if (damage == kStatedSizeZero || damage == kStatedSizeOne)
    {
        const UInt32 size = damage == kStatedSizeZero ? 0 : 1;
        if (header.signature == "OrvexWeb")
        {
            PatchLittleEndianU64(file, headerSize + 5, size);
        }
        else
        {
            header.completeFileSize = UInt32(headerSize) + size;
            file = BuildHeader(header);
            file.insert(file.end(), body.begin(), body.begin() + size);
        }
    }
    return file;
}

// A fresh download cache for the cached kinds.
class WebStreamEndFixture : public CacheTestFixture
{
protected:
    void SetUp() override
    {
        CacheTestFixture::SetUp();
        ResetCache();
    }

    std::string CachedFolder() const
    {
        const std::string name = "game.orvexweb";
        return CacheRoot() + "/Shared/" + SHA1HexString(name.data(), name.size());
    }
};

class WebStreamEnd : public WebStreamEndFixture, public testing::WithParamInterface<EndCase>
{
};
} // namespace

TEST_P(WebStreamEnd, EndsWithItsErrorAndNeverHangsAWaiter)
{
    const EndCase& param = GetParam();
    const Bytes file = DamagedFile(param.kind, param.damage);
    {
        WebStreamHandle stream(param.kind.cached ? kEndedStreamURL : "", 0);
        testing::internal::CaptureStdout();
        FeedInPieces(stream.get(), file, {1u << 30});
        // Returns only once the worker has ended.
        stream->WaitForWorker();
        testing::internal::GetCapturedStdout();
        for (int frame = 0; frame < 3; ++frame)
            UpdateAllWebStreams();

        EXPECT_EQ(param.error, stream->GetError());
        EXPECT_FALSE(stream->IsReady());
        EXPECT_EQ(0, stream->GetLevelsDone());
        // A download is done once its stream is ready or has an error; only
        // the empty level table may stay undone, and it stays in the list.
        const bool failed = std::string(param.error) != "";
        EXPECT_EQ(failed, stream->HasError());
        if (!failed)
        {
            EXPECT_TRUE(stream->IsFinished());
            EXPECT_TRUE(stream->IsInStreamList());
        }
        // A failed cached download is never moved into the cache.
        if (param.kind.cached && failed)
        {
            EXPECT_FALSE(std::filesystem::exists(CachedFolder()));
        }
    }
    if (param.kind.cached)
    {
        EXPECT_TRUE(ListFolder(CacheRoot() + "/Temp").empty());
    }
}

std::string EndCaseName(const testing::TestParamInfo<EndCase>& info)
{
    static const char* const damages[] = {"HeaderOnly", "StatedSizeZero", "StatedSizeOne", "LevelPastBody", "NoLevels"};
    return std::string(info.param.kind.signature) + (info.param.kind.cached ? "Cache" : "Memory") + "_" +
           damages[info.param.damage];
}

constexpr Kind kCompressedMemory = {"OrvexWeb", false};
constexpr Kind kCompressedCache = {"OrvexWeb", true};
constexpr Kind kStoredMemory = {"OrvexRaw", false};
constexpr Kind kStoredCache = {"OrvexRaw", true};

INSTANTIATE_TEST_SUITE_P(
    Kinds, WebStreamEnd,
    testing::Values(
        EndCase{kCompressedMemory, kHeaderOnly, kBadLength}, EndCase{kCompressedMemory, kStatedSizeZero, kBadLength},
        EndCase{kCompressedMemory, kStatedSizeOne, kBadLength}, EndCase{kCompressedMemory, kLevelPastBody, kBadLength},
        EndCase{kCompressedMemory, kNoLevels, ""},
        // A cached body too short for its directory fails with that.
        EndCase{kCompressedCache, kHeaderOnly, kDirectoryError},
        EndCase{kCompressedCache, kStatedSizeZero, kDirectoryError},
        EndCase{kCompressedCache, kStatedSizeOne, kDirectoryError},
        EndCase{kCompressedCache, kLevelPastBody, kBadLength}, EndCase{kCompressedCache, kNoLevels, ""},
        EndCase{kStoredMemory, kHeaderOnly, kBadLength}, EndCase{kStoredMemory, kStatedSizeZero, kBadLength},
        EndCase{kStoredMemory, kStatedSizeOne, kBadLength}, EndCase{kStoredMemory, kLevelPastBody, kBadLength},
        EndCase{kStoredMemory, kNoLevels, ""},
        // The stated body never arrived: its length is wrong.
        EndCase{kStoredCache, kHeaderOnly, kBadLength}, EndCase{kStoredCache, kStatedSizeZero, kDirectoryError},
        EndCase{kStoredCache, kStatedSizeOne, kDirectoryError}, EndCase{kStoredCache, kLevelPastBody, kBadLength},
        EndCase{kStoredCache, kNoLevels, ""}),
    EndCaseName);

namespace
{
class WebStreamClaim : public testing::TestWithParam<const char*>
{
};
} // namespace

// A download of 3 KB whose body claims 2 GiB: the memory stream holds only
// the blocks its bytes reached, then fails its length.
TEST_P(WebStreamClaim, MemoryFollowsTheBytesNotTheClaim)
{
    const Bytes body = BuildBody({{"small", MakeContents(3000, 81)}});
    const UInt32 claimed = 0x7FFFFFFF;
    TestHeader header;
    header.signature = GetParam();
    header.levels = {{0, UInt32(body.size())}};
    Bytes file = BuildWebStreamFile(header, body);
    const size_t headerSize = BuildHeader(header).size();
    if (header.signature == "OrvexWeb")
    {
        PatchLittleEndianU64(file, headerSize + 5, claimed);
    }
    else
    {
        header.completeFileSize = UInt32(headerSize) + claimed;
        const Bytes claimingHeader = BuildHeader(header);
        std::copy(claimingHeader.begin(), claimingHeader.end(), file.begin());
    }

    WebStreamHandle stream;
    FeedInPieces(stream.get(), file, {1u << 30});
    stream->WaitForWorker();
    EXPECT_EQ(kBadLength, stream->GetError());

    FileStream* fileStream = stream->GetFileStream();
    ASSERT_NE(nullptr, fileStream);
    ASSERT_EQ(int(claimed), fileStream->GetTotalSize());
    const int processed = fileStream->GetProcessedSize();
    EXPECT_EQ(int(body.size()), processed);
    const bool compressed = fileStream->GetKind() == kFileStreamCompressedMemory;
    const int made = compressed ? static_cast<CompressedFileStreamMemory*>(fileStream)->GetMadeBlockCount()
                                : static_cast<UncompressedFileStream*>(fileStream)->GetMadeBlockCount();
    const int slots = compressed ? static_cast<CompressedFileStreamMemory*>(fileStream)->GetBlockCount()
                                 : static_cast<UncompressedFileStream*>(fileStream)->GetBlockCount();
    EXPECT_EQ((processed + kFileStreamBlockSize - 1) / kFileStreamBlockSize, made);
    EXPECT_EQ(int(claimed) / kFileStreamBlockSize + 1, slots);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebStreamClaim, testing::Values("OrvexWeb", "OrvexRaw"));

namespace
{
class WebStreamHeaderOnlyFile : public WebStreamEndFixture
{
};
} // namespace

// A compressed web stream cut right after its header, as downloaded.
TEST_F(WebStreamHeaderOnlyFile, FailsInMemoryAndInTheCache)
{
    std::ifstream input("Data/webstream-header-only.orvexweb", std::ios::binary);
    ASSERT_TRUE(input.good());
    const Bytes file{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty());

    const std::pair<std::string, std::string> streams[] = {{"", kBadLength}, {kEndedStreamURL, kDirectoryError}};
    for (const auto& [url, error] : streams)
    {
        WebStreamHandle stream(url, 0);
        FeedInPieces(stream.get(), file, {1u << 30});
        stream->WaitForWorker();
        UpdateAllWebStreams();
        EXPECT_TRUE(stream->IsHeaderParsed()) << url;
        EXPECT_EQ(error, stream->GetError()) << url;
        EXPECT_FALSE(stream->IsReady()) << url;
    }
    EXPECT_FALSE(std::filesystem::exists(CachedFolder()));
}
