/*
 * Checks the four built-in shader parameter tables in both directions, index to name and name to
 * index, and then how FastPropertyName turns names into integer IDs. The table tests call the
 * lookups through function pointers, so one loop body serves several tables. The tables and the
 * map of ordinary names are state shared by the whole process. One test cleans up the tables and
 * rebuilds them, another frees the map, and both go on to look names up afterwards.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
// One row ties a table's entry count to its two lookups; the label only appears in failure
// messages.
struct Table
{
    const char* label;
    int count;
    const char* (*name)(int);
    bool (*find)(const char*, int*);
};

const Table kTables[] = {
    {"GL-state matrices", kShaderInstanceMatCount, GetBuiltinMatrixParamName, IsBuiltinMatrixParamName},
    {"vectors", kShaderVecCount, GetBuiltinVectorParamName, IsBuiltinVectorParamName},
    {"matrices", kShaderMatCount, GetBuiltinOtherMatrixParamName, IsBuiltinOtherMatrixParamName},
    {"textures", kShaderTexEnvCount, GetBuiltinTexParamName, IsBuiltinTexParamName},
};

TEST(BuiltinShaderParamsTest, EveryIndexToItsNameAndBack)
{
    // Shared by all four tables, so a name that turns up in two different tables fails just like a
    // repeat inside one.
    std::set<std::string> allNames;
    for (const Table& table : kTables)
    {
        // Valid indices run from 0 to count - 1; the neighbours on both sides must give null
        // instead of reading outside the table.
        EXPECT_EQ(table.name(-1), nullptr);
        EXPECT_EQ(table.name(table.count), nullptr);
        for (int i = 0; i < table.count; ++i)
        {
            const char* name = table.name(i);
            // This stops the test on null, because the insert below would build a std::string from
            // the pointer.
            ASSERT_NE(name, nullptr) << table.label << " " << i;
            // No valid index is -1, so a lookup that returns true without writing the index is
            // caught.
            int found = -1;
            EXPECT_TRUE(table.find(name, &found)) << name;
            EXPECT_EQ(found, i) << name;
            EXPECT_TRUE(allNames.insert(name).second) << name << " occurs twice";
        }
    }
}

TEST(BuiltinShaderParamsTest, NamesAtFixedIndices)
{
    struct Case
    {
        const char* (*name)(int);
        int index;
        const char* expected;
    };
    const Case cases[] = {
        {GetBuiltinMatrixParamName, 0, "glstate_matrix_mvp"},
        {GetBuiltinMatrixParamName, 7, "glstate_matrix_texture0"},
        {GetBuiltinMatrixParamName, 15, "_glesNormalMatrix"},
        {GetBuiltinVectorParamName, 40, "orvex_Scale"},
        {GetBuiltinVectorParamName, 48, "_Time"},
        {GetBuiltinVectorParamName, 63, "white_TexelSize"},
        {GetBuiltinVectorParamName, 77, "_DitherMaskLOD_TexelSize"},
        {GetBuiltinVectorParamName, 95, "_glesFogParams"},
        {GetBuiltinOtherMatrixParamName, 2, "_World2Shadow"},
        {GetBuiltinOtherMatrixParamName, 11, "_LightMatrix0"},
        {GetBuiltinTexParamName, 0, "white"},
        {GetBuiltinTexParamName, 13, "orvex_RandomRotation16"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name(c.index), c.expected);
    // Texel sizes: texture k at 63 + k for k up to 11, then 77 and 78.
    for (int k = 0; k < kShaderTexEnvCount; ++k)
    {
        // The texel sizes lie in two runs: k = 11 gives 63 + 11 = 74, while k = 12 jumps to 77 +
        // 0. Indices 75 and 76 belong to neither run, so 63 + k must not be used for the last two
        // textures.
        const int vector = k < 12 ? kShaderVecFirstTexelSize + k : kShaderVecDitherMaskTexelSize + (k - 12);
        EXPECT_EQ(std::string(GetBuiltinVectorParamName(vector)),
                  std::string(GetBuiltinTexParamName(k)) + "_TexelSize");
    }
}

TEST(BuiltinShaderParamsTest, AliasesResolveToTheirTableEntry)
{
    struct Case
    {
        bool (*find)(const char*, int*);
        const char* name;
        int index;
    };
    // Several spellings may lead to one entry: both names for the position of light 2 give 6. The
    // shadow matrix without a number means number 0 at index 2, so number 3 is at 2 + 3 = 5.
    const Case cases[] = {
        {IsBuiltinVectorParamName, "glstate_light0_diffuse", 0},
        {IsBuiltinVectorParamName, "glstate_light3_diffuse", 3},
        {IsBuiltinVectorParamName, "glstate_light2_position", 6},
        {IsBuiltinVectorParamName, "orvex_LightPosition2", 6},
        {IsBuiltinVectorParamName, "glstate_light1_attenuation", 13},
        {IsBuiltinOtherMatrixParamName, "orvex_World2Shadow", 2},
        {IsBuiltinOtherMatrixParamName, "orvex_World2Shadow0", 2},
        {IsBuiltinOtherMatrixParamName, "_World2Shadow", 2},
        {IsBuiltinOtherMatrixParamName, "orvex_World2Shadow3", 5},
    };
    for (const Case& c : cases)
    {
        int found = -1;
        EXPECT_TRUE(c.find(c.name, &found)) << c.name;
        EXPECT_EQ(found, c.index) << c.name;
    }
}

TEST(BuiltinShaderParamsTest, OutIndexUntouchedWhenNotFound)
{
    // Near misses: wrong case, a number past the last shadow matrix, a trailing space, one letter
    // too few and one too many. A match has to be exact over the whole name.
    const char* const misses[] = {"", "_time", "orvex_World2Shadow4", "glstate_matrix_mvp ", "whit", "whitex"};
    for (const char* name : misses)
    {
        // The same variable goes through all three lookups, so a write by any of them shows in the
        // check at the end.
        int index = 1234;
        EXPECT_FALSE(IsBuiltinVectorParamName(name, &index)) << name;
        EXPECT_FALSE(IsBuiltinOtherMatrixParamName(name, &index)) << name;
        EXPECT_FALSE(IsBuiltinTexParamName(name, &index)) << name;
        EXPECT_EQ(index, 1234);
    }
    // A null name counts as not found, and the index pointer may be left out.
    EXPECT_FALSE(IsBuiltinVectorParamName(nullptr));
    // Tables do not answer for each other.
    EXPECT_FALSE(IsBuiltinOtherMatrixParamName("glstate_matrix_mvp"));
    EXPECT_FALSE(IsBuiltinMatrixParamName("_World2Shadow"));
    EXPECT_TRUE(IsBuiltinMatrixParamName("glstate_matrix_mvp"));
}

TEST(BuiltinShaderParamsTest, ListsSurviveCleanupAndRebuild)
{
    // The lookup follows the cleanup with no initialize call between them, so it has to work
    // without one. The later initialize call then runs after a lookup has already succeeded and
    // must not disturb it.
    CleanupBuiltinShaderParamNames();
    int index = -1;
    EXPECT_TRUE(IsBuiltinTexParamName("bump", &index));
    EXPECT_EQ(index, 7);
    InitializeBuiltinShaderParamNames();
    EXPECT_TRUE(IsBuiltinTexParamName("bump"));
}

TEST(FastPropertyNameTest, BuiltinNamesCarryTheirTableBits)
{
    struct Case
    {
        const char* name;
        unsigned id;
    };
    // The top two bits name the table (01 vectors, 10 matrices, 11 textures) and the rest is the
    // index. _Time is vector 48, or 0x30, which gives 0x40000000 | 0x30 = 0x40000030.
    const Case cases[] = {
        {"_Time", 0x40000030u},
        {"glstate_light2_position", 0x40000006u},
        {"orvex_LightPosition2", 0x40000006u},
        {"_World2Shadow", 0x80000002u},
        {"orvex_World2Shadow0", 0x80000002u},
        {"white", 0xC0000000u},
        {"orvex_RandomRotation16", 0xC000000Du},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name(c.name);
        // The index is signed, so matrix and texture IDs are negative as stored; the cast compares
        // their bit patterns.
        EXPECT_EQ(unsigned(name.index), c.id) << c.name;
        EXPECT_TRUE(name.IsBuiltin()) << c.name;
    }
    EXPECT_TRUE(FastPropertyName("_Time").IsBuiltinVector());
    EXPECT_TRUE(FastPropertyName("_CameraToWorld").IsBuiltinMatrix());
    EXPECT_TRUE(FastPropertyName("black").IsBuiltinTexEnv());
    EXPECT_EQ(FastPropertyName("black").BuiltinIndex(), 1);
}

TEST(FastPropertyNameTest, OrdinaryNamesGetCounterIDsOnce)
{
    // This name is in the GL-state matrix table, yet it gets an ordinary ID: that table has no tag
    // bits of its own.
    FastPropertyName mvp("glstate_matrix_mvp");
    FastPropertyName mainTex("_MainTex");
    for (const FastPropertyName& name : {mvp, mainTex})
    {
        EXPECT_FALSE(name.IsBuiltin());
        EXPECT_GE(name.index, 0);
    }
    EXPECT_NE(mvp, mainTex);
    EXPECT_EQ(FastPropertyName("glstate_matrix_mvp"), mvp);
    EXPECT_EQ(FastPropertyName("_MainTex"), mainTex);
    const FastPropertyName next("_OrvexTestNextName");
    // The counter steps by one for each new name. The sum holds only if this name is new and no
    // other was added after the later of the two above.
    EXPECT_EQ(next.index, std::max(mvp.index, mainTex.index) + 1);
    EXPECT_EQ(FastPropertyName().index, -1);
    // As bits, -1 is 0xFFFFFFFF and carries the texture tag, so the built-in test has to rule it
    // out explicitly.
    EXPECT_FALSE(FastPropertyName().IsBuiltin());

    // Freeing the map keeps the counter going: IDs are never reused.
    FreePropertyNames();
    EXPECT_GT(FastPropertyName("_OrvexTestAfterFree").index, next.index);
}
} // namespace
