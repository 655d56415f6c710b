/*
 * Checks how a Program chooses between its variants by keyword mask, caches that choice and sums
 * up its variants' properties. The tests build a Program, add variants with their masks, change
 * the global keyword set and compare FindBestVariant with the variant expected at a given index.
 * The global set outlives a single test, so the fixture clears it on both sides of each one.
 * Programs are made with new and given up through Release.
 */
#include "External/glimmer/Library/Program.h"

#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Tests/Glimmer/GlimmerTestSupport.h"

#include <initializer_list>

using Glimmer::Program;

namespace
{
class ProgramTest : public GlimmerTest
{
protected:
    void SetUp() override
    {
        GlimmerTest::SetUp();
        GetGlobalShaderKeywords().Reset();
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, in the reverse order of SetUp, so keywords
        // enabled by one test cannot affect the next choice.
        GetGlobalShaderKeywords().Reset();
        GlimmerTest::TearDown();
    }

    // Builds the mask through the same ShaderKeyword::Create names that the tests enable globally,
    // so equal names must yield equal bits.
    static UInt64 Mask(std::initializer_list<const char*> keywords)
    {
        ShaderKeywordSet set;
        for (const char* keyword : keywords)
            set.Enable(ShaderKeyword::Create(keyword));
        return set.GetMask();
    }
    static void Add(Program& program, UInt64 mask)
    {
        // AddVariant takes the mask as two halves, low one first: bit 33 of the mask becomes bit 1
        // of the second half.
        program.AddVariant(new Glimmer::GpuProgram(), UInt32(mask), UInt32(mask >> 32));
    }
};

TEST_F(ProgramTest, BestVariantScoresSharedKeywordsAgainstMissingOnes)
{
    // The scores fit one point for each keyword shared with the global set and minus 16 for each
    // variant keyword absent from it. {SPOT, SHADOWS_SCREEN} against {SPOT, SHADOWS_OFF} gives 1 -
    // 16 = -15. Global keywords that a variant lacks cost nothing, so in the last case two matches
    // beat one despite LIGHTMAP_ON.
    struct Case
    {
        std::vector<std::vector<const char*>> variants;
        std::vector<const char*> global;
        int winner;
    };
    // Scores -16, 1, -15: {SPOT} wins. Scores 0, -16: the empty variant.
    // Equal scores: the first.
    const Case cases[] = {
        {{{"POINT"}, {"SPOT"}, {"SPOT", "SHADOWS_SCREEN"}}, {"SPOT", "SHADOWS_OFF"}, 1},
        {{{}, {"SPOT"}}, {}, 0},
        {{{"SPOT"}, {"SHADOWS_OFF"}}, {"SPOT", "SHADOWS_OFF"}, 0},
        {{{"SPOT", "SHADOWS_OFF"}, {"SPOT"}}, {"SPOT", "SHADOWS_OFF", "LIGHTMAP_ON"}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Program* program = new Program();
        for (const std::vector<const char*>& keywords : c.variants)
        {
            ShaderKeywordSet set;
            for (const char* keyword : keywords)
                set.Enable(ShaderKeyword::Create(keyword));
            Add(*program, set.GetMask());
        }
        // SetUp runs once for the whole table, so each case has to clear the keywords of the one
        // before.
        GetGlobalShaderKeywords().Reset();
        for (const char* keyword : c.global)
            GetGlobalShaderKeywords().Enable(ShaderKeyword::Create(keyword));
        EXPECT_EQ(program->FindBestVariant(), program->GetVariant(c.winner)) << i;
        EXPECT_EQ(program->GetSelectedIndex(), c.winner) << i;
        program->Release();
    }
}

TEST_F(ProgramTest, SelectionIsCachedWhileTheGlobalSetIsUnchanged)
{
    Program* program = new Program();
    Add(*program, Mask({"POINT"}));
    GetGlobalShaderKeywords().Enable(ShaderKeyword::Create("SPOT"));
    Glimmer::GpuProgram* first = program->FindBestVariant();
    // POINT is not enabled, but a poor score does not rule a variant out: the only one is still
    // returned.
    EXPECT_EQ(first, program->GetVariant(0));
    // A better variant added later is not seen until the set changes.
    Add(*program, Mask({"SPOT"}));
    EXPECT_EQ(program->FindBestVariant(), first);
    // Neither variant uses LIGHTMAP_ON. Enabling it merely changes the set, which forces a new
    // choice and lets the SPOT variant win.
    GetGlobalShaderKeywords().Enable(ShaderKeyword::Create("LIGHTMAP_ON"));
    EXPECT_EQ(program->FindBestVariant(), program->GetVariant(1));
    program->Release();

    Program* empty = new Program();
    EXPECT_EQ(empty->FindBestVariant(), nullptr);
    EXPECT_EQ(empty->GetSelectedIndex(), -1);
    EXPECT_FALSE(empty->IsSupported());
    empty->Release();
}

TEST_F(ProgramTest, OfferedAndFailedFlags)
{
    std::vector<std::string> calls;
    for (int renderer : {int(kGfxRendererNull), int(kGfxRendererOpenGLES20Mobile)})
    {
        m_Device.SetRendererForTests(renderer);
        Program* program = new Program();
        // A null variant does not count as offered, so HasAnyVariant stays false.
        program->AddVariant(nullptr, 0, 0);
        EXPECT_FALSE(program->HasAnyVariant());
        // A variant without a device program counts as compiled only on the
        // no-op device.
        Add(*program, 0);
        // Offered and kept are separate facts: this holds on both renderers, although the second
        // one ends with a variant count of 0.
        EXPECT_TRUE(program->HasAnyVariant());
        const bool kept = renderer == kGfxRendererNull;
        EXPECT_EQ(program->GetVariantCount(), kept ? 1 : 0) << renderer;
        EXPECT_EQ(program->HasFailedVariant(), !kept) << renderer;
        EXPECT_EQ(program->IsSupported(), kept) << renderer;
        m_Device.SetCallLog(&calls);
        // The log is shared by both rounds and is emptied right before Release, so it holds just
        // the calls made by the release: one for a kept variant, none otherwise.
        calls.clear();
        program->Release();
        m_Device.SetCallLog(nullptr);
        EXPECT_EQ(calls.size(), kept ? 1u : 0u);
    }
}

TEST_F(ProgramTest, ShadowFlagAndChannels)
{
    Program* program = new Program();
    Glimmer::GpuProgram* lit = new Glimmer::GpuProgram();
    lit->GetChannels().Bind(kShaderChannelVertex, kVertexCompVertex);
    lit->GetChannels().Bind(kShaderChannelNormal, kVertexCompNormal);
    const UInt64 spot = Mask({"SPOT"});
    program->AddVariant(lit, UInt32(spot), UInt32(spot >> 32));
    // The program's channels are the union of its variants' channels, one bit per source channel,
    // and grow with each variant added.
    EXPECT_EQ(program->GetChannels(), (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));
    EXPECT_FALSE(program->HasShadowVariants());

    Glimmer::GpuProgram* shadowed = new Glimmer::GpuProgram();
    shadowed->GetChannels().Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    // SHADOWS_CUBE in a variant's mask is what turns the shadow flag on; the SPOT variant before
    // it left the flag off.
    const UInt64 cube = Mask({"SHADOWS_CUBE"});
    program->AddVariant(shadowed, UInt32(cube), UInt32(cube >> 32));
    EXPECT_EQ(program->GetChannels(),
              (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0));
    EXPECT_TRUE(program->HasShadowVariants());
    program->Release();
}
} // namespace
