/*
 * Checks the binary object format by writing values to bytes and reading them back. One Transfer
 * routine per record serves both directions, so the order of its calls is the layout, and a change
 * there changes writer and reader together. WriteValue gives the bytes and ReadValue returns how
 * many it consumed, which shows whether both sides agree on padding. From round trips the tests go
 * on to exact bytes, to counts larger than the data, and to arrays whose samples lie in a separate
 * resource image, with just a size and an offset in the stream.
 */
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <set>

namespace
{
struct Nested
{
    SInt16 m_Small = 0;
    std::string m_Label;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Small, "m_Small");
        // Plain fields get no padding of their own, so without this the label's count would follow
        // the two bytes of m_Small directly.
        transfer.Align();
        transfer.Transfer(m_Label, "m_Label");
    }
    bool operator<(const Nested& other) const { return m_Small < other.m_Small; }
};

// A record with a field of every kind the transfer kinds know.
struct AllKinds
{
    bool m_Flag = false;
    UInt8 m_Byte = 0;
    char m_Char = 0;
    SInt16 m_Short = 0;
    UInt16 m_UShort = 0;
    SInt32 m_Int = 0;
    UInt32 m_UInt = 0;
    SInt64 m_Long = 0;
    float m_Float = 0;
    double m_Double = 0;
    std::string m_Text;
    BasicLabelledString<kMemSTL> m_LabelledText;
    std::vector<SInt32> m_Ints;
    std::vector<bool> m_Bools;
    std::list<SInt16> m_ShortList;
    dynamic_array<Vector3f> m_Points;
    std::vector<std::string> m_Names;
    std::vector<Nested> m_NestedArray;
    std::map<std::string, SInt32> m_Map;
    std::set<SInt32> m_Set;
    std::pair<SInt32, std::string> m_Pair;
    Nested m_Nested;
    Vector3f m_Position;
    PPtr<Object> m_Reference;
    std::vector<PPtr<Object>> m_References;
    std::map<PPtr<Object>, SInt32> m_ReferenceMap;
    std::vector<UInt8> m_Blob;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Transfer(m_Char, "m_Char");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_UShort, "m_UShort");
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_UInt, "m_UInt");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_LabelledText, "m_LabelledText");
        transfer.Transfer(m_Ints, "m_Ints");
        transfer.Transfer(m_Bools, "m_Bools");
        // An array of bytes is not padded at its end (see ByteArrayDoesNotAlign), so the gap after
        // the bools is asked for here.
        transfer.Align();
        transfer.Transfer(m_ShortList, "m_ShortList");
        transfer.Align();
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_NestedArray, "m_NestedArray");
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_Set, "m_Set");
        transfer.Transfer(m_Pair, "m_Pair");
        transfer.Transfer(m_Nested, "m_Nested");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Reference, "m_Reference");
        transfer.Transfer(m_References, "m_References");
        transfer.Transfer(m_ReferenceMap, "m_ReferenceMap");
        // When writing, this is the count to store; when reading, the header call replaces it with
        // the stored count, or with 0 if that count does not fit the data.
        SInt32 blobSize = SInt32(m_Blob.size());
        transfer.TransferTypelessDataHeader(blobSize, "m_Blob");
        // Has to stand between the two calls: the size is known only after the header, and a
        // resize can move the storage that data() points to.
        if (transfer.IsReading())
            m_Blob.resize(std::size_t(blobSize));
        transfer.TransferTypelessData(blobSize, m_Blob.data());
    }
};

// Fills the fields with values that a wrong width, sign or padding would change: negative numbers,
// a 64-bit number beyond 32 bits, and a null among the references.
AllKinds MakeAllKinds()
{
    AllKinds value;
    value.m_Flag = true;
    value.m_Byte = 200;
    value.m_Char = 'q';
    value.m_Short = -1234;
    value.m_UShort = 54321;
    value.m_Int = -7;
    value.m_UInt = 0xDEADBEEF;
    value.m_Long = -0x123456789LL;
    value.m_Float = 1.5F;
    value.m_Double = -2.25;
    value.m_Text = "hello";
    value.m_LabelledText = "labelled";
    value.m_Ints = {1, -2, 3};
    value.m_Bools = {true, false, true};
    value.m_ShortList = {5, 6, 7};
    value.m_Points.push_back(Vector3f(1, 2, 3));
    value.m_Points.push_back(Vector3f(-4, 5, -6));
    // Lengths 0, 1, 4 and 5 lie on both sides of the four-byte step: they take 0, 3, 0 and 3 bytes
    // of padding.
    value.m_Names = {"", "a", "abcd", "abcde"};
    value.m_NestedArray = {Nested{1, "x"}, Nested{2, "yy"}};
    value.m_Map = {{"one", 1}, {"two", 2}, {"three", 3}};
    value.m_Set = {9, 3, 5};
    value.m_Pair = {42, "answer"};
    value.m_Nested = Nested{-3, "nested"};
    value.m_Position = Vector3f(0.5F, 0.25F, 0.125F);
    // The IDs -12, -14 and -16 are the ones RoundTripWithFileRelativeReferences maps. One without
    // a mapping would be written as a null reference, so a new ID here needs a Map call there.
    value.m_Reference = Reference(-12);
    value.m_References = {Reference(-14), Reference(0), Reference(-16)};
    value.m_ReferenceMap = {{Reference(-14), 1}, {Reference(-16), 2}};
    value.m_Blob = {1, 2, 3, 4, 5};
    return value;
}

// Write, read into a fresh value, write again: the bytes must not change.
void ExpectRoundTrip(int flags)
{
    AllKinds original = MakeAllKinds();
    const std::vector<UInt8> first = WriteValue(original, flags);
    AllKinds copy;
    EXPECT_EQ(ReadValue(first, copy, flags), first.size());
    const std::vector<UInt8> second = WriteValue(copy, flags);
    // Comparing bytes covers the whole record in one go, but a value lost in the first write would
    // still match itself, so a sample of fields is compared by value too.
    EXPECT_EQ(first, second);
    EXPECT_EQ(copy.m_Text, "hello");
    EXPECT_EQ(copy.m_Map.at("three"), 3);
    EXPECT_EQ(copy.m_NestedArray[1].m_Label, "yy");
    EXPECT_EQ(copy.m_Points[1].z, -6.0F);
    EXPECT_EQ(copy.m_Bools, original.m_Bools);
    EXPECT_EQ(copy.m_Blob, original.m_Blob);
    EXPECT_EQ(copy.m_Long, original.m_Long);
}

TEST(BinaryTransfer, RoundTripKeepsEveryKindWithRawInstanceIDs)
{
    ExpectRoundTrip(0);
    AllKinds original = MakeAllKinds();
    AllKinds copy;
    ReadValue(WriteValue(original), copy);
    // Without the file-relative flag a reference keeps its InstanceID.
    EXPECT_EQ(copy.m_Reference.GetInstanceID(), -12);
    EXPECT_EQ(copy.m_References[2].GetInstanceID(), -16);
}

TEST(BinaryTransfer, RoundTripWithFileRelativeReferences)
{
    // Not handed to the transfer, yet file-relative writes and reads depend on it, so the mappings
    // have to be made before them.
    TestIdentifierMapper mapper;
    mapper.Map(-12, 0, 5);
    mapper.Map(-14, 1, 7);
    mapper.Map(-16, 2, 9);
    ExpectRoundTrip(kReadWriteFromSerializedFile);

    Single<PPtr<Object>> reference;
    reference.value = Reference(-14);
    const std::vector<UInt8> bytes = WriteValue(reference, kReadWriteFromSerializedFile);
    // -14 was mapped to 1 and 7, each written as four bytes, lowest byte first.
    const std::vector<UInt8> expected = {1, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    Single<PPtr<Object>> copy;
    ReadValue(bytes, copy, kReadWriteFromSerializedFile);
    EXPECT_EQ(copy.value.GetInstanceID(), -14);
}

TEST(BinaryTransfer, ReferenceToNoFileIsWrittenAsZeroPair)
{
    TestIdentifierMapper mapper;
    // 0 is the null reference and -40 is an ID the empty mapper does not know; both are written
    // alike, so -40 comes back as null.
    for (InstanceID instanceID : {0, -40})
    {
        Single<PPtr<Object>> reference;
        reference.value = Reference(instanceID);
        const std::vector<UInt8> bytes = WriteValue(reference, kReadWriteFromSerializedFile);
        EXPECT_EQ(bytes, std::vector<UInt8>(8, 0));
        Single<PPtr<Object>> copy;
        copy.value = Reference(-2);
        ReadValue(bytes, copy, kReadWriteFromSerializedFile);
        EXPECT_EQ(copy.value.GetInstanceID(), 0);
    }
}

// The exact bytes of single fields.
struct LayoutCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; the value is written
    // when the test runs, not when the table is built.
    std::vector<UInt8> (*write)();
    std::vector<UInt8> expected;
};

struct BoolThenInt
{
    bool m_Flag = true;
    SInt32 m_Value = 0x01020304;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Value, "m_Value");
    }
};

struct ByteThenString
{
    UInt8 m_Byte = 0xAB;
    std::string m_Text;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Transfer(m_Text, "m_Text");
    }
};

template <class T> std::vector<UInt8> WriteSingle(T value)
{
    Single<T> single;
    single.value = value;
    return WriteValue(single);
}

// A raw block; reading allocates it between header and bytes.
struct Typeless
{
    std::vector<UInt8> bytes;
    SInt32 count = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        count = SInt32(bytes.size());
        transfer.TransferTypelessDataHeader(count, "m_Data");
        if (transfer.IsReading())
            bytes.resize(std::size_t(count));
        transfer.TransferTypelessData(count, bytes.data());
    }
};

std::vector<UInt8> WriteTypeless(std::size_t byteCount)
{
    Typeless typeless;
    typeless.bytes.assign(byteCount, 0xEE);
    return WriteValue(typeless);
}

// Numbers are written lowest byte first, and containers start with a four-byte count. So -12,
// which is 0xFFFFFFF4, starts with F4, and 1.0F, which is 0x3F800000, ends with 80 3F.
const LayoutCase kLayoutCases[] = {
    {"EmptyString", [] { return WriteSingle(std::string()); }, {0, 0, 0, 0}},
    {"FiveByteString",
     [] { return WriteSingle(std::string("abcde")); },
     {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}},
    {"StringAlignsFromPositionZero",
     []
     {
         // 1 byte, 4 of count and 2 of text make 7, so one zero follows. Padding counted from the
         // string's own start would have added two.
         ByteThenString value;
         value.m_Text = "xy";
         return WriteValue(value);
     },
     {0xAB, 2, 0, 0, 0, 'x', 'y', 0}},
    {"BoolThenIntNoPadding",
     []
     {
         BoolThenInt value;
         return WriteValue(value);
     },
     {1, 4, 3, 2, 1}},
    {"MapWithThreeEntries",
     [] {
         return WriteSingle(std::map<UInt8, SInt16>{{1, 0x0102}, {2, 0x0304}, {3, 0x0506}});
     },
     {3, 0, 0, 0, 1, 2, 1, 2, 4, 3, 3, 6, 5}},
    {"ByteArrayDoesNotAlign",
     [] {
         return WriteSingle(std::vector<UInt8>{9, 8, 7});
     },
     {3, 0, 0, 0, 9, 8, 7}},
    {"EmptyTypelessIsItsCount", [] { return WriteTypeless(0); }, {0, 0, 0, 0}},
    {"TypelessPadsToFour", [] { return WriteTypeless(2); }, {2, 0, 0, 0, 0xEE, 0xEE, 0, 0}},
    {"PairIsFirstThenSecond", [] { return WriteSingle(std::pair<UInt8, UInt16>(1, 0x0302)); }, {1, 2, 3}},
    {"ReferenceWithoutFileFlagIsIDThenZero",
     [] { return WriteSingle(Reference(-12)); },
     {0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    {"VectorIsThreeFloats", [] { return WriteSingle(Vector3f(1, 0, 0)); }, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}},
};

class BinaryLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(BinaryLayoutTest, WritesTheDocumentedBytes)
{
    EXPECT_EQ(GetParam().write(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, BinaryLayoutTest, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Hostile counts inside object data: the out-of-bounds path, an empty
// container and no huge allocation.
struct HostileCase
{
    const char* name;
    SInt32 count;
};

class HostileCountTest : public testing::TestWithParam<HostileCase>
{
};

// Replaces the first four of 64 bytes with the count, so 60 bytes are left for the elements. The
// filler 0x11 makes a length read from inside the data, as for strings in a vector, far too large
// as well.
template <class Container> void ExpectHostileCountRejected(SInt32 count)
{
    std::vector<UInt8> bytes(64, 0x11);
    std::memcpy(bytes.data(), &count, sizeof(count));
    Single<Container> value;
    LogRecorder log;
    ReadValue(bytes, value);
    EXPECT_TRUE(value.value.empty());
    EXPECT_GE(log.Count(kOutOfBounds), 1);
    // The upper bound shows that reading gives up early: one message per element would go far
    // beyond it.
    EXPECT_LE(log.Count(kOutOfBounds), 3);
}

TEST_P(HostileCountTest, EveryContainerKindStaysEmpty)
{
    const SInt32 count = GetParam().count;
    ExpectHostileCountRejected<std::string>(count);
    ExpectHostileCountRejected<std::vector<SInt32>>(count);
    ExpectHostileCountRejected<dynamic_array<float>>(count);
    ExpectHostileCountRejected<std::vector<std::string>>(count);
    ExpectHostileCountRejected<std::vector<Nested>>(count);
    ExpectHostileCountRejected<std::list<SInt16>>(count);
    ExpectHostileCountRejected<std::map<SInt32, SInt32>>(count);
    ExpectHostileCountRejected<std::set<std::string>>(count);
}

// 61 is one more than the 60 bytes left, so it fails even for one-byte elements; 0x7FFFFFFF times
// four no longer fits 32 bits.
const HostileCase kHostileCases[] = {
    {"Negative", -1},
    {"Huge", 0x7FFFFFFF},
    {"OneMoreThanTheRest", 61},
};

INSTANTIATE_TEST_SUITE_P(Counts, HostileCountTest, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(BinaryTransfer, CountThatFitsIsAccepted)
{
    // 15 ints after the count fill the 64 bytes exactly.
    std::vector<UInt8> bytes(64, 0);
    const SInt32 count = 15;
    std::memcpy(bytes.data(), &count, sizeof(count));
    Single<std::vector<SInt32>> value;
    LogRecorder log;
    EXPECT_EQ(ReadValue(bytes, value), 64u);
    EXPECT_EQ(value.value.size(), 15u);
    EXPECT_EQ(log.Count(kOutOfBounds), 0);
}

TEST(BinaryTransfer, HostileTypelessCountReadsAsEmpty)
{
    Typeless typeless;
    // Claims 0x7FFFFFFF bytes where four follow. The header call turns the count into 0, so the
    // resize in Typeless::Transfer asks for nothing.
    std::vector<UInt8> bytes = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    LogRecorder log;
    ReadValue(bytes, typeless);
    EXPECT_EQ(typeless.count, 0);
    EXPECT_TRUE(typeless.bytes.empty());
    EXPECT_GE(log.Count(kOutOfBounds), 1);
}

TEST(BinaryTransfer, ReadingInPlaceKeepsExistingElementsLikeAResize)
{
    Single<std::vector<Nested>> value;
    value.value = {Nested{1, "a"}, Nested{2, "b"}, Nested{3, "c"}};
    Single<std::vector<Nested>> source;
    source.value = {Nested{7, "seven"}};
    ReadValue(WriteValue(source), value);
    ASSERT_EQ(value.value.size(), 1u);
    EXPECT_EQ(value.value[0].m_Small, 7);
    EXPECT_EQ(value.value[0].m_Label, "seven");
}

class ResourceImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of its own: ctest runs the tests of this fixture side by
        // side, and a shared name let one test remove another's file.
        m_Path = MakeTemporaryFolder("resource-image") + "/ResourceImageTest.resS";
        // Four floats make a 16-byte file, with 2.5 at byte offset 8; the sizes and offsets in the
        // array tests below rest on this.
        std::vector<float> samples = {0.5F, 1.5F, 2.5F, 3.5F};
        ASSERT_TRUE(WriteBytesToFile(samples.data(), samples.size() * sizeof(float), m_Path));
    }
    void TearDown() override { std::remove(m_Path.c_str()); }

    std::string m_Path;
};

// A record whose routine activates image slot 2 before its array, as the
// audio clip does.
struct ImageBacked
{
    dynamic_array<float> m_Samples{kMemSerializationTemp};
    SInt32 m_After = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Only the reader takes part in this; with if constexpr the call is not compiled for other
        // transfer types.
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            transfer.SetActiveResourceImage(2);
        // The active image serves this one array: m_After is read from the stream again.
        transfer.Transfer(m_Samples, "m_Samples");
        transfer.Transfer(m_After, "m_After");
    }
};

std::size_t ReadImageBacked(const std::vector<UInt8>& bytes, ResourceImage& image, ImageBacked& value)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    // The view borrows the vector's memory without a copy, so bytes has to outlive the read.
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    // The slot has to be the one that ImageBacked::Transfer activates.
    transfer.SetResourceImage(2, &image);
    transfer.SetupRead(source, 0, bytes.size(), 0);
    value.Transfer(transfer);
    // Also holds after a rejected range, so a bad array does not redirect the next one to the
    // image.
    EXPECT_EQ(transfer.GetActiveResourceImage(), nullptr);
    return transfer.EndRead();
}

TEST_F(ResourceImageTest, ArrayReadFromImageConsumesEightBytesAndViewsTheImage)
{
    // Declared before the value that ends up viewing its memory, and so destroyed after it.
    ResourceImage image(m_Path, false);
    ASSERT_EQ(image.GetSize(), 16u);
    // ri_size 2, ri_offset 8, then m_After.
    const std::vector<UInt8> bytes = {2, 0, 0, 0, 8, 0, 0, 0, 42, 0, 0, 0};
    ImageBacked value;
    EXPECT_EQ(ReadImageBacked(bytes, image, value), 12u);
    ASSERT_EQ(value.m_Samples.size(), 2u);
    EXPECT_FALSE(value.m_Samples.owns_data());
    // Offset 8 is in bytes and size 2 in floats: 8 / 4 = 2, so the view starts at the third
    // sample.
    EXPECT_EQ(value.m_Samples[0], 2.5F);
    EXPECT_EQ(value.m_Samples[1], 3.5F);
    EXPECT_EQ(value.m_After, 42);
}

TEST_F(ResourceImageTest, RangeOutsideTheImageIsRejected)
{
    ResourceImage image(m_Path, false);
    // 3 floats at offset 8 run past the 16-byte image.
    const std::vector<UInt8> bytes = {3, 0, 0, 0, 8, 0, 0, 0, 42, 0, 0, 0};
    ImageBacked value;
    LogRecorder log;
    ReadImageBacked(bytes, image, value);
    EXPECT_TRUE(value.m_Samples.empty());
    EXPECT_GE(log.Count(kOutOfBounds), 1);
}

TEST_F(ResourceImageTest, RangeIsHandedBackWithoutTouchingData)
{
    // With true there is no data in memory to view, so a caller gets the range together with the
    // path to read it from.
    ResourceImage image(m_Path, true);
    EXPECT_EQ(image.GetData(), nullptr);
    const std::vector<UInt8> bytes = {16, 0, 0, 0, 4, 0, 0, 0};
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetResourceImage(2, &image);
    transfer.SetupRead(source, 0, bytes.size(), 0);
    ResourceImageRange range;
    // No image is active yet, so the call fails and consumes nothing; the eight bytes are still
    // there for the second call.
    EXPECT_FALSE(transfer.GetResourceImageRange(range));
    transfer.SetActiveResourceImage(2);
    ASSERT_TRUE(transfer.GetResourceImageRange(range));
    EXPECT_EQ(range.size, 16u);
    EXPECT_EQ(range.offset, 4u);
    EXPECT_EQ(range.path, m_Path);
    // Asking for a range leaves the image active, unlike reading an array from it.
    EXPECT_EQ(transfer.GetActiveResourceImage(), &image);
    EXPECT_EQ(transfer.EndRead(), 8u);
}

} // namespace
