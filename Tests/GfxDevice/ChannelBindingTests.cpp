/*
 * Checks ChannelBinding, which records the shader channel that feeds each vertex component, keeps
 * a bit mask for either side and reports whether all bound pairs are direct. The tests bind and
 * unbind pairs, then read the masks, the per-target source and the direct flag back to see that
 * they agree. The last test covers the separate lookup from channel name to channel number.
 */
#include "Runtime/GfxDevice/ChannelBinding.h"

#include <gtest/gtest.h>

namespace
{
TEST(ChannelBindingTest, DirectWhileEveryPairIsTheIdentity)
{
    ChannelBinding binding;
    EXPECT_TRUE(binding.IsDirectlyWired());
    // A target that nothing is bound to reports -1 as its source.
    EXPECT_EQ(binding.GetSourceForTarget(kVertexCompVertex), -1);

    binding.Bind(kShaderChannelVertex, kVertexCompVertex);
    binding.Bind(kShaderChannelNormal, kVertexCompNormal);
    EXPECT_TRUE(binding.IsDirectlyWired());
    EXPECT_EQ(binding.GetTargetMap(), (1u << kVertexCompVertex) | (1u << kVertexCompNormal));
    EXPECT_EQ(binding.GetSourceMap(), (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));

    // One crossed pair is enough to lose the direct state, even though the two pairs bound earlier
    // still match.
    binding.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord1);
    EXPECT_FALSE(binding.IsDirectlyWired());
    EXPECT_EQ(binding.GetSourceForTarget(kVertexCompTexCoord1), kShaderChannelTexCoord0);

    // The direct state has to follow the pairs that remain: removing the crossed one brings it
    // back.
    binding.Unbind(kVertexCompTexCoord1);
    EXPECT_TRUE(binding.IsDirectlyWired());
    EXPECT_EQ(binding.GetSourceForTarget(kVertexCompTexCoord1), -1);
    EXPECT_EQ(binding.GetTargetMap() & (1u << kVertexCompTexCoord1), 0u);

    // Every identity pair keeps the binding direct.
    const int pairs[][2] = {{0, 1}, {1, 3}, {2, 2}, {3, 5}, {4, 6}, {5, 7}};
    ChannelBinding all;
    for (const auto& pair : pairs)
        all.Bind(ShaderChannel(pair[0]), VertexComponent(pair[1]));
    // Direct does not mean equal numbers, since the two enums count differently: channel 1 goes
    // with component 3, and only channel 2 has a component of the same number.
    EXPECT_TRUE(all.IsDirectlyWired());
    all.Bind(kShaderChannelColor, kVertexCompTexCoord2);
    EXPECT_FALSE(all.IsDirectlyWired());
}

// An unknown channel name binds as -1, and a source number past the mask's
// 32 bits is kept as it came: the target is recorded, no source bit is set
// (a shift by either would be undefined). Targets past the 29 the record
// holds change nothing.
TEST(ChannelBindingTest, UnknownSourceAndOutOfRangeTargets)
{
    ChannelBinding binding;
    binding.Bind(kShaderChannelVertex, kVertexCompVertex);
    binding.Bind(kShaderChannelNone, VertexComponent(kVertexCompAttrib0 + 2));
    binding.Bind(ShaderChannel(40), kVertexCompColor);
    EXPECT_EQ(binding.GetTargetMap(),
              (1u << kVertexCompVertex) | (1u << kVertexCompColor) | (1u << (kVertexCompAttrib0 + 2)));
    EXPECT_EQ(binding.GetSourceMap(), 1u << kShaderChannelVertex);
    EXPECT_EQ(binding.GetSourceForTarget(kVertexCompColor), 40);
    // The same -1 comes back for an unbound target, so only the target mask tells that this one
    // was bound to an unknown channel.
    EXPECT_EQ(binding.GetSourceForTarget(VertexComponent(kVertexCompAttrib0 + 2)), -1);

    const UInt32 targets = binding.GetTargetMap();
    const UInt32 sources = binding.GetSourceMap();
    const bool direct = binding.IsDirectlyWired();
    // 29 is the first target past the end, 40 would also overrun a 32-bit shift, and -1 lies below
    // the range.
    for (int target : {29, 40, -1})
    {
        binding.Bind(kShaderChannelColor, VertexComponent(target));
        binding.Unbind(VertexComponent(target));
        EXPECT_EQ(binding.GetTargetMap(), targets) << target;
        EXPECT_EQ(binding.GetSourceMap(), sources) << target;
        EXPECT_EQ(binding.IsDirectlyWired(), direct) << target;
        EXPECT_EQ(binding.GetSourceForTarget(VertexComponent(target)), -1) << target;
    }
}

TEST(ChannelBindingTest, ChannelNamesIgnoreCase)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    // Case is ignored but the whole name must match. The first texture coordinate set is written
    // without a number, so TEXCOORD gives 3 while TEXCOORD0 is unknown.
    const Case cases[] = {
        {"VERTEX", 0},  {"normal", 1},     {"Color", 2},   {"TEXCOORD", 3}, {"texcoord1", 4},
        {"TANGENT", 5}, {"TEXCOORD0", -1}, {"COLOUR", -1}, {"", -1},        {nullptr, -1},
    };
    // The null case needs replacement text, as a null char pointer must not be streamed.
    for (const Case& c : cases)
        EXPECT_EQ(GetShaderChannelFromName(c.name), c.channel) << (c.name ? c.name : "(null)");
}
} // namespace
