/*
 * Checks the way back from a FastPropertyName ID to its text, the transfer of a name as a string,
 * and interning from several threads at once. Some tests write an ID straight into the index
 * field, which skips interning and lets them ask about IDs that no name holds. Ordinary names live
 * in a map shared by the process, so the threaded test works on the same state as the others.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
TEST(FastPropertyNameTest, GetNameOfEveryKindOfID)
{
    // Interned first, so that its ID has a text to be found in the table below.
    const FastPropertyName mainTex("_MainTex");
    struct Case
    {
        int id;
        const char* name;
    };
    // The built-in cases sit on both sides of a table's end: matrix 11 is the last with a name and
    // 12 is past it, and likewise textures 13 and 14.
    const Case cases[] = {
        {int(0x40000000u | 48u), "_Time"},
        // An alias prints as the table's own name.
        {FastPropertyName("glstate_light2_position").index, "orvex_LightPosition2"},
        {int(0x80000000u | 11u), "_LightMatrix0"},
        {int(0xC0000000u | 13u), "orvex_RandomRotation16"},
        {mainTex.index, "_MainTex"},
        {-1, "<noninit>"},
        // Indices past a table and ordinary IDs nothing holds.
        {int(0x40000000u | 96u), "<noninit>"},
        {int(0x80000000u | 12u), "<noninit>"},
        {int(0xC0000000u | 14u), "<noninit>"},
        {0x3FFFFFFF, "<noninit>"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name;
        name.index = c.id;
        EXPECT_STREQ(name.GetName(), c.name) << std::hex << c.id;
    }
}

// Stands in for a transfer: reads or writes one string field.
struct StringTransfer
{
    bool reading = false;
    std::map<std::string, std::string> fields;

    bool IsReading() const { return reading; }
    void Transfer(std::string& value, const char* field)
    {
        if (reading)
            value = fields[field];
        else
            fields[field] = value;
    }
};

TEST(FastPropertyNameTest, SerializedAsItsText)
{
    EXPECT_STREQ(FastPropertyName::GetTypeString(), "FastPropertyName");
    for (const char* text : {"_MainTex", "_Time", "_OrvexSerializedName"})
    {
        FastPropertyName written(text);
        StringTransfer writer;
        written.Transfer(writer);
        // Comparing the whole map shows that one field is written and that it holds the text. An
        // ID would not do, since ordinary IDs depend on the order in which names are first seen.
        EXPECT_EQ(writer.fields, (std::map<std::string, std::string>{{"name", text}}));

        StringTransfer reader;
        reader.reading = true;
        reader.fields["name"] = text;
        FastPropertyName read;
        read.Transfer(reader);
        // Equality compares interned names: the same text leads back to the same ID within the
        // process.
        EXPECT_EQ(read, written) << text;
    }
}

// Two threads intern overlapping sets of names while a third prints names:
// every text ends with exactly one ID and every ID with one text.
TEST(FastPropertyNameTest, InterningFromSeveralThreads)
{
    const int kNames = 400;
    std::vector<std::string> texts;
    for (int i = 0; i < kNames; ++i)
        texts.push_back("_OrvexThreaded" + std::to_string(i));

    // Sized before the threads start, and each thread writes only its own vector, so the results
    // need no lock.
    std::vector<int> first(kNames), second(kNames);
    std::atomic<bool> done{false};
    std::thread a(
        [&]
        {
            for (int i = 0; i < kNames; ++i)
                first[size_t(i)] = FastPropertyName(texts[size_t(i)].c_str()).index;
        });
    std::thread b(
        [&]
        {
            // Running backwards makes the two threads start from opposite ends, so each can be the
            // first to intern some of the names.
            for (int i = kNames - 1; i >= 0; --i)
                second[size_t(i)] = FastPropertyName(texts[size_t(i)].c_str()).index;
        });
    std::thread reader(
        [&]
        {
            // The reader polls IDs 0 to 63 whether or not they are taken yet; an ID without a name
            // still has to give a text, not null.
            while (!done.load())
                for (int id = 0; id < 64; ++id)
                {
                    FastPropertyName name;
                    name.index = id;
                    EXPECT_NE(name.GetName(), nullptr);
                }
        });
    a.join();
    b.join();
    // Set only after both writers have been joined, so the reader can keep looking names up for as
    // long as interning goes on.
    done = true;
    reader.join();

    std::set<int> ids;
    for (int i = 0; i < kNames; ++i)
    {
        EXPECT_EQ(first[size_t(i)], second[size_t(i)]) << texts[size_t(i)];
        EXPECT_FALSE(FastPropertyName(texts[size_t(i)].c_str()).IsBuiltin());
        ids.insert(first[size_t(i)]);
        FastPropertyName name;
        name.index = first[size_t(i)];
        EXPECT_EQ(name.GetName(), texts[size_t(i)]);
    }
    // 400 different IDs for 400 texts means that no two names share one; the loop above has shown
    // that both threads got the same ID for each text.
    EXPECT_EQ(int(ids.size()), kNames);
}
} // namespace
