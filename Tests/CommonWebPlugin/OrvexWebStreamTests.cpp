/*
 * Feeds generated web stream files to real streams and checks levels, listed files, errors and
 * chunk limits. The test thread hands over bytes, and the stream's worker makes a file stream from
 * the header and passes the body on to it. Levels move in a separate step: tests that stop in
 * mid-download poll with WaitUntil and then call UpdateAllWebStreams, while WaitForWorker returns
 * with the worker ended and the levels already updated. Expected values come from the same
 * StreamFiles and header that built the input, so a test has to keep those unchanged between
 * building and checking.
 */
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Tests/CommonWebPlugin/FileStreamTestSupport.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"
#include "Tests/CommonWebPlugin/WebStreamTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
const std::vector<TestFile>& StreamFiles()
{
    // Built once on first use, so the header arithmetic, the fed file and the final comparison all
    // see the same bytes.
    static const std::vector<TestFile> files = {
        {"mainData", MakeContents(200000, 11)},
        {"sharedassets0.assets", MakeRandomContents(150000, 12)},
        {"level0", MakeContents(400000, 13)},
    };
    return files;
}

// Two levels: the first ends after the first file, the second at the end.
TestHeader TwoLevelHeader(const char* signature, const Bytes& body)
{
    TestHeader header;
    header.signature = signature;
    header.levelsNeededBeforeReady = 1;
    // The body is the directory followed by the files in order, so taking off the last two (150000
    // and 400000 bytes) leaves the directory plus the 200000 bytes of mainData. The offset counts
    // decoded body bytes, which is why one header serves both signatures.
    const UInt32 firstFileEnd =
        UInt32(body.size() - StreamFiles()[1].contents.size() - StreamFiles()[2].contents.size());
    header.levels = {{0, firstFileEnd}, {0, 0xFFFFFFFF}};
    return header;
}

struct StreamCase
{
    // Selects how the body travels: OrvexWeb is LZMA-compressed, OrvexRaw is stored as it is.
    const char* signature;
    std::vector<size_t> pieces;
};

// Has to stay in the namespace of StreamCase: googletest finds it by argument-dependent lookup and
// would otherwise print the parameter as raw bytes.
void PrintTo(const StreamCase& value, std::ostream* os)
{
    *os << value.signature << " in pieces of";
    for (size_t piece : value.pieces)
        *os << " " << piece;
}

class WebStreamWhole : public testing::TestWithParam<StreamCase>
{
};
} // namespace

// Any piece sizes: the body is decoded, every level completes, the stream is
// ready, leaves the stream list and lists every file with its bytes.
TEST_P(WebStreamWhole, CompletesAndListsEveryFile)
{
    const Bytes body = BuildBody(StreamFiles());
    const Bytes file = BuildWebStreamFile(TwoLevelHeader(GetParam().signature, body), body);
    WebStreamHandle stream;
    FeedInPieces(stream.get(), file, GetParam().pieces);
    // No frame update follows in this test, so both levels must be complete by the time this
    // returns.
    stream->WaitForWorker();

    // An assertion rather than an expectation: a failed stream may have no file stream, and the
    // code below dereferences it.
    ASSERT_EQ("", stream->GetError());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(2, stream->GetLevelsDone());
    EXPECT_FALSE(stream->IsInStreamList());
    EXPECT_EQ(0, stream->GetChunksHeld());
    // Counts the header and the body as downloaded, so for OrvexWeb this is the compressed size
    // and not the size of the files.
    EXPECT_EQ(file.size(), stream->GetCompleteFileSize());

    const std::vector<FileEntry>& entries = stream->GetFileStream()->GetFiles();
    // Stops here on a wrong count, since the loop indexes both lists with the same i.
    ASSERT_EQ(StreamFiles().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(StreamFiles()[i].name, entries[i].name);
        EXPECT_EQ(StreamFiles()[i].contents, ReadFromBlocks(entries[i]));
    }
}

// A size of 1u << 30 exceeds the file and so hands it over whole. The index in the name keeps
// cases with the same signature apart, as googletest refuses duplicate names: the first is
// OrvexWeb_0, the last OrvexRaw_5.
INSTANTIATE_TEST_SUITE_P(Pieces, WebStreamWhole,
                         testing::Values(StreamCase{"OrvexWeb", {1u << 30}}, StreamCase{"OrvexWeb", {1000, 70001, 5}},
                                         StreamCase{"OrvexWeb", {131072}}, StreamCase{"OrvexRaw", {1u << 30}},
                                         StreamCase{"OrvexRaw", {4096, 131073}}, StreamCase{"OrvexRaw", {99999}}),
                         [](const testing::TestParamInfo<StreamCase>& info)
                         { return std::string(info.param.signature) + "_" + std::to_string(info.index); });

// Levels only change in the per-frame update, one frame after their bytes.
TEST(WebStream, LevelsBecomeReadyInTheFrameUpdate)
{
    const Bytes body = BuildBody(StreamFiles());
    const Bytes file = BuildWebStreamFile(TwoLevelHeader("OrvexRaw", body), body);
    // The body is stored, so this decoded offset can be compared directly with the processed size
    // below.
    const UInt32 firstLevelEnd = TwoLevelHeader("OrvexRaw", body).levels[0].second;
    WebStreamHandle stream;

    // Whole chunks past the first level, download not complete.
    const size_t partial = 2 * size_t(kWebStreamChunkSize);
    // Guards the test's own numbers. The two chunks also carry the header, so the 1000 bytes of
    // slack must cover it for the first level to be fully inside them.
    ASSERT_LT(firstLevelEnd + 1000, partial);
    stream->FeedDownloadData(file.data(), int(partial), false);
    ASSERT_TRUE(WaitUntil([&] { return ProcessedSizeOf(stream.get()) >= int(firstLevelEnd); }));
    // The worker already has all bytes of the first level, yet nothing may change before the frame
    // update.
    EXPECT_FALSE(stream->IsReady());
    EXPECT_EQ(0, stream->GetLevelsDone());

    UpdateAllWebStreams();
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(1, stream->GetLevelsDone());
    EXPECT_TRUE(stream->IsInStreamList());
    // Only mainData ends within the bytes fed so far; the next file ends 150000 bytes after it and
    // must not be listed yet.
    ASSERT_EQ(1u, stream->GetFileStream()->GetFiles().size());
    EXPECT_EQ(StreamFiles()[0].contents, ReadFromBlocks(stream->GetFileStream()->GetFiles()[0]));

    stream->FeedDownloadData(file.data() + partial, int(file.size() - partial), true);
    ASSERT_TRUE(WaitUntil([&] { return stream->IsFinished(); }));
    // Finished means that the worker is through, not that the levels are: the second one still
    // waits for the next update.
    EXPECT_EQ(1, stream->GetLevelsDone());
    UpdateAllWebStreams();
    EXPECT_EQ(2, stream->GetLevelsDone());
    EXPECT_FALSE(stream->IsInStreamList());
    EXPECT_EQ(3u, stream->GetFileStream()->GetFiles().size());
}

// With 0 levels needed, a plain comparison with the levels done (0) would report ready at once.
// The stream must still hold back until its first level is complete, and that level ends with the
// whole body.
TEST(WebStream, NoLevelsNeededStillWaitsForTheLevel)
{
    const Bytes body = BuildBody(StreamFiles());
    TestHeader header;
    header.signature = "OrvexRaw";
    header.levelsNeededBeforeReady = 0;
    header.levels = {{0, 0xFFFFFFFF}};
    const Bytes file = BuildWebStreamFile(header, body);
    WebStreamHandle stream;
    stream->FeedDownloadData(file.data(), 2 * kWebStreamChunkSize, false);
    ASSERT_TRUE(WaitUntil([&] { return ProcessedSizeOf(stream.get()) > 0; }));
    UpdateAllWebStreams();
    EXPECT_FALSE(stream->IsReady());
    stream->FeedDownloadData(file.data() + 2 * kWebStreamChunkSize, int(file.size() - 2 * kWebStreamChunkSize), true);
    // Completes the level as well, so no further frame update is needed before the check.
    stream->WaitForWorker();
    EXPECT_TRUE(stream->IsReady());
}

// A header that fills the first chunk exactly: the file stream exists with no
// body byte, and a level ending at 0 is already complete.
TEST(WebStream, LevelEndingAtZeroIsCompleteBeforeAnyBodyByte)
{
    TestHeader header;
    header.signature = "OrvexRaw";
    header.levelsNeededBeforeReady = 1;
    header.levels = {{0, 0}, {0, 0xFFFFFFFF}};
    // Measured without padding first, then padded by the difference: a header of 60 bytes would
    // get kWebStreamChunkSize - 60, which puts the first body byte at the start of the second
    // chunk.
    const size_t unpadded = BuildHeader(header).size();
    header.padding = UInt32(kWebStreamChunkSize - unpadded);
    const Bytes body = BuildBody(StreamFiles());
    const Bytes file = BuildWebStreamFile(header, body);
    WebStreamHandle stream;
    stream->FeedDownloadData(file.data(), kWebStreamChunkSize, false);
    // Waits for exactly 0, because no body byte has been fed that could raise the count.
    ASSERT_TRUE(WaitUntil([&] { return ProcessedSizeOf(stream.get()) == 0; }));
    UpdateAllWebStreams();
    // Level one ends at 0 and 0 bytes are processed, so it completes; the second needs the whole
    // body.
    EXPECT_EQ(1, stream->GetLevelsDone());
    EXPECT_TRUE(stream->IsReady());
    stream->FeedDownloadData(file.data() + kWebStreamChunkSize, int(file.size() - kWebStreamChunkSize), true);
    stream->WaitForWorker();
    EXPECT_EQ(2, stream->GetLevelsDone());
}

TEST(WebStream, EmptyLevelTableNeverBecomesReady)
{
    const Bytes body = BuildBody(StreamFiles());
    TestHeader header;
    header.levelsNeededBeforeReady = 0;
    header.levels.clear();
    const Bytes file = BuildWebStreamFile(header, body);
    WebStreamHandle stream;
    FeedInPieces(stream.get(), file, {50000});
    stream->WaitForWorker();
    // Several frames, to tell a stream that stays unready from one that is merely a frame late.
    for (int frame = 0; frame < 3; ++frame)
        UpdateAllWebStreams();
    EXPECT_EQ("", stream->GetError());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->IsReady());
    EXPECT_EQ(0, stream->GetLevelsDone());
    // A stream leaves the list when its last level completes. With no levels that moment does not
    // come, so it stays although it is finished and has no error.
    EXPECT_TRUE(stream->IsInStreamList());
}

TEST(WebStream, HeaderMustLieInTheFirstChunk)
{
    TestHeader header;
    header.signature = "OrvexRaw";
    header.levels = {{0, 0xFFFFFFFF}};
    // Padding of a whole chunk pushes the end of the header into the second chunk. The complete
    // file is fed, so the failure comes from where the header ends and not from missing bytes.
    header.padding = kWebStreamChunkSize;
    const Bytes body = BuildBody(StreamFiles());
    WebStreamHandle stream;
    FeedInPieces(stream.get(), BuildWebStreamFile(header, body), {1u << 30});
    stream->WaitForWorker();
    EXPECT_EQ("Invalid Orvex Web File (Can't parse header).", stream->GetError());
    EXPECT_TRUE(stream->IsHeaderParsed() == false);
    EXPECT_EQ(nullptr, stream->GetFileStream());
    EXPECT_FALSE(stream->IsReady());
}

TEST(WebStream, NotAWebStreamFailsTheHeader)
{
    Bytes bytes(3 * kWebStreamChunkSize, 'x');
    WebStreamHandle stream;
    FeedInPieces(stream.get(), bytes, {1u << 30});
    stream->WaitForWorker();
    EXPECT_EQ("Invalid Orvex Web File (Can't parse header).", stream->GetError());
}

// The parameter is the number of bytes added to the stored body: -1, 0 or 1.
class WebStreamLength : public testing::TestWithParam<int>
{
};

// The stored body is one byte shorter than, as long as, or one byte longer
// than its header says.
TEST_P(WebStreamLength, MustMatchTheHeaderExactly)
{
    const Bytes body = BuildBody(StreamFiles());
    TestHeader header;
    header.signature = "OrvexRaw";
    // The level ends 10 bytes early, so even the body that is one byte short reaches it. A stream
    // that is not ready then shows the length check at work, not an incomplete level.
    header.levels = {{0, UInt32(body.size() - 10)}};
    Bytes file = BuildWebStreamFile(header, body);
    const int delta = GetParam();
    if (delta < 0)
        file.resize(file.size() - 1);
    else if (delta > 0)
        file.push_back('!');
    // Made before the stream, so it hears the worker's log lines from the start and outlives the
    // stream.
    LogCapture log;
    WebStreamHandle stream;
    FeedInPieces(stream.get(), file, {65536});
    stream->WaitForWorker();
    EXPECT_TRUE(stream->IsFinished());
    if (delta == 0)
    {
        EXPECT_EQ("", stream->GetError());
        EXPECT_TRUE(stream->IsReady());
    }
    else
    {
        EXPECT_EQ("Bad file length.", stream->GetError());
        EXPECT_FALSE(stream->IsReady());
    }
    // Only the long body logs. The first number is the count including the surplus byte, the
    // second the size from the header; the "<" is fixed text and not a true comparison.
    EXPECT_EQ(delta > 0, log.Contains("Processing more than expected, " + std::to_string(body.size() + 1) + " < " +
                                      std::to_string(body.size())));
}

INSTANTIATE_TEST_SUITE_P(Deltas, WebStreamLength, testing::Values(-1, 0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             // Names are spelled out because googletest does not accept a minus
                             // sign in a test name.
                             return info.param < 0    ? std::string("Short")
                                    : info.param == 0 ? std::string("Exact")
                                                      : std::string("Long");
                         });

// Version 1 states no file size: a stored body's total is negative, every
// byte is dropped with the log line and the stream ends with a bad length.
TEST(WebStream, FormatVersionOneStoredBodyAlwaysFails)
{
    const Bytes body = BuildBody(StreamFiles());
    TestHeader header;
    header.signature = "OrvexRaw";
    header.formatVersion = 1;
    header.levels = {{0, 0xFFFFFFFF}};
    const Bytes file = BuildWebStreamFile(header, body);
    const int headerSize = int(BuildHeader(header).size());
    LogCapture log;
    WebStreamHandle stream;
    FeedInPieces(stream.get(), file, {1u << 30});
    stream->WaitForWorker();
    EXPECT_EQ("Bad file length.", stream->GetError());
    // The first chunk holds the header and then this many body bytes. With no file size stated the
    // total is 0 minus the header size: a header of 60 bytes gives -60, and the logged line
    // compares kWebStreamChunkSize - 60 with it.
    const std::string firstPiece = std::to_string(kWebStreamChunkSize - headerSize);
    EXPECT_TRUE(log.Contains("Processing more than expected, " + firstPiece + " < " + std::to_string(-headerSize)));
}

TEST(WebStream, FileStreamErrorsBecomeTheStreamsError)
{
    const Bytes body = BuildBody(StreamFiles());
    TestHeader header;
    header.levels = {{0, 0xFFFFFFFF}};
    Bytes file = BuildWebStreamFile(header, body);
    // The LZMA data starts right behind the web stream header. Its first 5 bytes are the
    // properties and the next 8 the decoded size, hence the range 5 to 12 below.
    const size_t bodyStart = BuildHeader(header).size();
    // The size field as the LZMA-alone encoder leaves it: unknown.
    for (int i = 5; i < 13; ++i)
        file[bodyStart + i] = 0xFF;
    WebStreamHandle stream;
    FeedInPieces(stream.get(), file, {1u << 30});
    stream->WaitForWorker();
    // Finding the text at position 0 checks the beginning only, since the properties printed after
    // it depend on the encoder.
    EXPECT_EQ(0u, stream->GetError().find("Invalid Orvex Web File (Couldn't Decode LZMA Header, Error 8, props: "));
    EXPECT_TRUE(stream->HasError());
    EXPECT_FALSE(stream->IsReady());
}

// A directory entry pointing past the body can never be listed: the level
// update fails the stream instead of waiting for it forever.
TEST(WebStream, InvalidDirectoryFailsInTheLevelUpdate)
{
    // The entry covers bytes 10 to 5010 of a body that is 1000 bytes long. The body itself has the
    // length its header states, so the error is the directory's and not a bad length.
    Bytes body = BuildDirectory({{"far", 10, 5000}});
    body.resize(1000, 'z');
    TestHeader header;
    header.signature = "OrvexRaw";
    header.levels = {{0, 0xFFFFFFFF}};
    WebStreamHandle stream;
    FeedInPieces(stream.get(), BuildWebStreamFile(header, body), {1u << 30});
    stream->WaitForWorker();
    EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", stream->GetError());
    EXPECT_FALSE(stream->IsReady());
}

// The worker is held at the making of its file stream (the test owns the
// stream-list mutex), so no chunk comes back: the feeder fills the stream up
// to its limit and waits there; once released, everything goes through.
TEST(WebStream, FeedingWaitsAtTheChunkLimit)
{
    // Random contents of 14 chunks, stored uncompressed, so that the download surely needs more
    // chunks than the limit allows.
    const std::vector<TestFile> files = {{"big", MakeRandomContents(14 * kWebStreamChunkSize, 21)}};
    const Bytes body = BuildBody(files);
    TestHeader header;
    header.signature = "OrvexRaw";
    header.levels = {{0, 0xFFFFFFFF}};
    const Bytes file = BuildWebStreamFile(header, body);
    WebStreamHandle stream;

    std::atomic<bool> fedAll{false};
    Mutex& listMutex = OrvexWebStream::GetStreamListMutex();
    // Must be held before the feeder starts, or the worker could make its file stream and begin
    // returning chunks.
    listMutex.Lock();
    // Feeding needs its own thread: it blocks at the limit, and this thread has to stay free to
    // release the mutex that the worker waits for.
    std::thread feeder(
        [&]
        {
            stream->FeedDownloadData(file.data(), int(file.size()), true);
            fedAll.store(true);
        });
    // Kept in a variable and checked later. A fatal assertion here would leave the test with the
    // mutex locked and the thread not joined, and destroying a joinable std::thread terminates the
    // program.
    const bool reachedLimit = WaitUntil([&] { return stream->GetChunksHeld() == kWebStreamMaxChunksHeld; });
    // The file needs more chunks than the limit, and none can come back while
    // the worker is held: the feeder cannot have finished.
    const bool fedWhileHeld = fedAll.load();
    // Read before the unlock, because the count falls as soon as the worker moves on.
    const int heldAtLimit = stream->GetChunksHeld();
    // Has to come before the join: the feeder cannot end until the worker gives chunks back.
    listMutex.Unlock();
    feeder.join();

    EXPECT_TRUE(reachedLimit);
    EXPECT_FALSE(fedWhileHeld);
    EXPECT_EQ(kWebStreamMaxChunksHeld, heldAtLimit);
    stream->WaitForWorker();
    EXPECT_EQ("", stream->GetError());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(0, stream->GetChunksHeld());
    ASSERT_EQ(1u, stream->GetFileStream()->GetFiles().size());
    EXPECT_EQ(files[0].contents, ReadFromBlocks(stream->GetFileStream()->GetFiles()[0]));
}

// After an error nothing is given back: feeding stops at the limit and drops
// the rest instead of waiting.
TEST(WebStream, FeedingAfterAnErrorDropsBeyondTheLimit)
{
    Bytes bytes(kWebStreamChunkSize, 'x');
    WebStreamHandle stream;
    stream->FeedDownloadData(bytes.data(), int(bytes.size()), false);
    // The error must be in place before more is fed, so that the next call meets a stream that has
    // already failed.
    ASSERT_TRUE(WaitUntil([&] { return stream->HasError(); }));
    const Bytes more(20 * size_t(kWebStreamChunkSize), 'y');
    // 20 chunks are more than the limit, as 14 already were in the test above. The call runs on
    // the test thread, so waiting for a free chunk would hang the test.
    stream->FeedDownloadData(more.data(), int(more.size()), true);
    EXPECT_LE(stream->GetChunksHeld(), kWebStreamMaxChunksHeld);
    EXPECT_EQ("Invalid Orvex Web File (Can't parse header).", stream->GetError());
}

TEST(WebStream, ReleasingWhileTheWorkerWaitsStopsIt)
{
    const Bytes body = BuildBody(StreamFiles());
    TestHeader header;
    header.levels = {{0, 0xFFFFFFFF}};
    const Bytes file = BuildWebStreamFile(header, body);
    WebStreamHandle stream;
    // One full chunk and a bit of the next, without the end flag: the worker handles the first and
    // then has to wait for more.
    stream->FeedDownloadData(file.data(), kWebStreamChunkSize + 100, false);
    ASSERT_TRUE(WaitUntil([&] { return ProcessedSizeOf(stream.get()) > 0; }));
    // Nothing is expected explicitly; the check is that the release returns and the test reaches
    // its end.
    stream.Reset();
    // A stream released before any data arrived stops as well.
    WebStreamHandle idle;
    idle.Reset();
}

TEST(WebStream, DownloadEndingInsideTheHeaderFails)
{
    TestHeader header;
    header.levels = {{0, 10}};
    const Bytes headerBytes = BuildHeader(header);
    WebStreamHandle stream;
    // Half a header does not fill a chunk, but the end flag makes it final: no later byte can
    // complete the header, so the stream fails instead of waiting.
    stream->FeedDownloadData(headerBytes.data(), int(headerBytes.size() / 2), true);
    stream->WaitForWorker();
    EXPECT_EQ("Invalid Orvex Web File (Can't parse header).", stream->GetError());
    EXPECT_TRUE(stream->IsFinished());
}
