/*
 * Checks text layout, mesh building, cursor queries and the shared cache of text generators
 * against numbers worked out by hand from a small table font. The fixture registers a font and a
 * time manager, and its Get helper passes each text through Lookup, which returns a cached
 * generator or creates one. Tests then read cursor slots, extent and mesh from that generator. The
 * cache outlives a single test, so it is flushed before the time manager and the font fixture go
 * away. Frames advance only when a test asks, which makes the age at which generators are
 * collected exact.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Filters/Misc/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Each char becomes one code unit with no decoding, so texts have to be plain ASCII for units and
// characters to match.
std::vector<UInt16> Units(const std::string& text)
{
    return std::vector<UInt16>(text.begin(), text.end());
}

// A table font of a line height of 10: 'a' 8 wide hanging 10 down, the space
// 4 wide.
class TextMeshCacheTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // 'b' starts 1 to the right of the pen and advances by 7.4, so a layout that did not snap
        // advances would show up in the cursor positions.
        m_Font = &MakeTableFont({
            MakeGlyph('a', Rectf(0, 0, 8, -10), Rectf(0.0F, 0.5F, 0.25F, 0.25F), 8),
            MakeGlyph('b', Rectf(1, 0, 6, -10), Rectf(0.25F, 0.5F, 0.25F, 0.25F), 7.4F),
            MakeGlyph(' ', Rectf(), Rectf(), 4),
        });
        m_Font->SetLineSpacing(10.0F);
        m_Time = ProduceForTest<TimeManager>();
        m_Time->AfterLoad(kAfterLoadDefault);
        // Generators record the frame they were last used in, so the manager has to be in its slot
        // before the first lookup.
        SetGameManager(ManagerContext::kTimeManager, m_Time.get());
    }
    void TearDown() override
    {
        // Generators left in the cache would be found or counted by the next test, so they go
        // first, while the font and the time manager still exist.
        TextMeshGenerator2::Flush();
        // The slot is cleared before the manager is destroyed, so that it does not point at a dead
        // object.
        SetGameManager(ManagerContext::kTimeManager, nullptr);
        m_Time.reset();
        FontTest::TearDown();
    }

    TextMeshGenerator2& Get(const std::string& text, int anchor = 0, float wrap = 0.0F, float tab = 16.0F, int size = 0,
                            int style = 0)
    {
        m_Texts.push_back(Units(text));
        const std::vector<UInt16>& units = m_Texts.back();
        return TextMeshGenerator2::Lookup(UTF16String(units.data(), int(units.size())), m_Font, anchor, wrap, tab, size,
                                          style);
    }
    void AdvanceFrames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
            m_Time->Update();
    }

    Font* m_Font = nullptr;
    ObjectHandle<TimeManager> m_Time;
    // Keeps the code units of each looked-up text alive until the fixture is destroyed. When the
    // outer vector grows, the inner vectors are moved and their character buffers stay at the same
    // address.
    std::vector<std::vector<UInt16>> m_Texts;
};

// A text has one slot per laid-out unit plus one for the end. The size is asserted first because
// the loop indexes both vectors; a mismatch leaves only this helper, and the calling test goes on.
void ExpectCursors(const TextMeshGenerator2& generator, const std::vector<Vector2f>& expected)
{
    const std::vector<Vector2f>& actual = generator.GetCursorPositions();
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t slot = 0; slot < expected.size(); ++slot)
    {
        EXPECT_EQ(actual[slot].x, expected[slot].x) << "slot " << slot;
        EXPECT_EQ(actual[slot].y, expected[slot].y) << "slot " << slot;
    }
}

TEST_F(TextMeshCacheTest, EqualKeysShareOneGeneratorAndAnchorNineMatchesAny)
{
    TextMeshGenerator2& first = Get("ab", 2);
    EXPECT_EQ(&Get("ab", 2), &first);
    EXPECT_EQ(&Get("ab", TextMeshGenerator2::kAnyAnchor), &first);
    EXPECT_NE(&Get("ab", 1), &first);
    EXPECT_NE(&Get("ab", 2, 50.0F), &first);
    EXPECT_NE(&Get("ab", 2, 0.0F, 8.0F), &first);
    EXPECT_NE(&Get("abb", 2), &first);
    // The five are the first generator and one each for the other anchor, the wrap width, the tab
    // width and the longer text. The two hits added none.
    EXPECT_EQ(TextMeshGenerator2::GetCache().size(), 5u);

    TextMeshGenerator2& any = Get("ba", TextMeshGenerator2::kAnyAnchor);
    // With nothing to match, the any-anchor request creates a generator, which takes anchor 0 and
    // is put at the end of the cache.
    EXPECT_EQ(any.GetAnchor(), 0);
    EXPECT_EQ(TextMeshGenerator2::GetCache().back(), &any);
}

TEST_F(TextMeshCacheTest, OverridesOnATableFontAreReportedOncePerCreatedGenerator)
{
    FontLog log;
    TextMeshGenerator2& generator = Get("ab", 0, 0.0F, 16.0F, 12, 1);
    EXPECT_EQ(generator.GetFontSize(), 0);
    EXPECT_EQ(generator.GetFontStyle(), 0);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    EXPECT_EQ(&Get("ab", 0, 0.0F, 16.0F, 12, 1), &generator);
    // The generator stores size 0 and style 0, so the plain request finds it as well as the
    // overriding one. Neither hit logs again.
    EXPECT_EQ(&Get("ab"), &generator);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    Get("ba", 0, 0.0F, 16.0F, 0, 2);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 2);
}

TEST_F(TextMeshCacheTest, AnEmptyTextHasOneSlotOneLineAndNoIndices)
{
    const TextMeshGenerator2& generator = Get("");
    ExpectCursors(generator, {{0, 0}});
    EXPECT_EQ(generator.GetExtent(), Rectf(0, 0, 0, 10));
    EXPECT_EQ(generator.GetMesh()->GetIndexCount(), 0);
    // The single end slot still gets its four vertices, but there is no glyph to index.
    EXPECT_EQ(generator.GetMesh()->GetVertexCount(), 4u);
}

TEST_F(TextMeshCacheTest, TheMeshHoldsFourVerticesPerSlotAndSixIndicesPerGlyph)
{
    const TextMeshGenerator2& generator = Get("a b");
    Mesh* mesh = generator.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    EXPECT_LT(mesh->GetInstanceID(), 0);
    EXPECT_EQ(mesh->GetAvailableChannels(), 9u);
    EXPECT_EQ(mesh->GetVertexCount(), 16u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    // The quads of 'a' (vertices 0 to 3) and 'b' (8 to 11) are indexed. The space (4 to 7) and the
    // end slot (12 to 15) have vertices but no triangles, so slot n still starts at vertex 4n.
    const std::vector<UInt16> expected = {1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8};
    const UInt16* indices = mesh->GetSubMeshBuffer16(0);
    ASSERT_EQ(mesh->GetIndexCount(), int(expected.size()));
    EXPECT_EQ(std::vector<UInt16>(indices, indices + expected.size()), expected);

    std::vector<Vector3f> positions(mesh->GetVertexCount());
    mesh->GetVertices(positions.data());
    std::vector<Vector2f> uvs(mesh->GetVertexCount());
    mesh->GetUV(0, uvs.data());
    // 'a' at the pen, hanging down; the space a degenerate quad at x 8; 'b'
    // after the space's fractional advance, its quad snapped.
    EXPECT_EQ(positions[0], Vector3f(0, 0, 0));
    EXPECT_EQ(positions[1], Vector3f(8, 0, 0));
    EXPECT_EQ(positions[2], Vector3f(8, 10, 0));
    EXPECT_EQ(positions[3], Vector3f(0, 10, 0));
    // Positions grow downwards while the texture rectangle grows upwards, so the top corners take
    // its upper edge, 0.5 + 0.25 = 0.75.
    EXPECT_EQ(uvs[0], Vector2f(0.0F, 0.75F));
    EXPECT_EQ(uvs[1], Vector2f(0.25F, 0.75F));
    EXPECT_EQ(uvs[2], Vector2f(0.25F, 0.5F));
    EXPECT_EQ(uvs[3], Vector2f(0.0F, 0.5F));
    for (int corner = 4; corner < 8; ++corner)
        EXPECT_EQ(positions[corner], Vector3f(8, 0, 0));
    // The pen is at 8 + 4 = 12 after 'a' and the space, and the glyph's own offset of 1 makes 13.
    EXPECT_EQ(positions[8], Vector3f(13, 0, 0));
    EXPECT_EQ(positions[12], Vector3f(19, 0, 0)) << "the end slot after b's snapped advance of 7";
}

// With a wrap width of 20 two glyphs reach 16 and a third would reach 24, so it moves to the next
// line. With 30, the second word starts at 20 and its first glyph ends at 28. The next would end
// at 36, so the glyph already placed moves down with it and the word restarts at x = 0.
TEST_F(TextMeshCacheTest, WrappingAndTabsPlaceTheCursors)
{
    // A word wider than the wrap width breaks before the glyph that would
    // cross it.
    ExpectCursors(Get("aaaa", 0, 20.0F), {{0, 0}, {8, 0}, {0, 10}, {8, 10}, {16, 10}});
    // A break after a space carries the partial word to x = 0.
    ExpectCursors(Get("aa aaa", 0, 30.0F), {{0, 0}, {8, 0}, {16, 0}, {0, 10}, {8, 10}, {16, 10}, {24, 10}});
    // A tab past the wrap width starts the next line at x = tab width.
    const TextMeshGenerator2& tab = Get("aa\ta", 0, 26.0F, 16.0F);
    // The tab stands at 16 and its next stop, 32, lies past the width of 26, so the last glyph
    // lands at (16, 10).
    ExpectCursors(tab, {{0, 0}, {8, 0}, {16, 0}, {16, 10}, {24, 10}});
    // The second line sets the width: 16 for the tab plus 8 for the glyph, against 16 for the
    // first line.
    EXPECT_EQ(tab.GetExtent(), Rectf(0, 0, 24, 20));
    // Without wrapping a tab goes to the next stop.
    ExpectCursors(Get("a\ta", 0, 0.0F, 16.0F), {{0, 0}, {8, 0}, {16, 0}, {24, 0}});
}

TEST_F(TextMeshCacheTest, AnchorsAlignEachLine)
{
    // Each line is shifted by its own width, 16 and 8 here, so both end at x = 0. Anchor 1 shifts
    // by half of that, 8 and 4. The third slot belongs to the line break and sits at the end of
    // the first line.
    const TextMeshGenerator2& right = Get("aa\na", 2);
    ExpectCursors(right, {{-16, 0}, {-8, 0}, {0, 0}, {-8, 10}, {0, 10}});
    EXPECT_EQ(right.GetExtent(), Rectf(-16, 0, 16, 20));
    const TextMeshGenerator2& centre = Get("aa\na", 1);
    ExpectCursors(centre, {{-8, 0}, {0, 0}, {8, 0}, {-4, 10}, {4, 10}});
    EXPECT_EQ(centre.GetExtent(), Rectf(-8, 0, 16, 20));
}

TEST_F(TextMeshCacheTest, AnchorOffsetsFollowTheTable)
{
    struct Case
    {
        int anchor;
        Vector2f offset;
    };
    // Rectangle (10.2, 20.4, 101, 51); the text is 2 lines, H = 20.
    const Case cases[] = {
        {0, {10, 20}},  {1, {61, 20}}, {2, {111, 20}}, {3, {10, 36}},  {4, {61, 36}},
        {5, {111, 36}}, {6, {10, 51}}, {7, {61, 51}},  {8, {111, 51}}, {12, {0, 0}},
    };
    for (const Case& test : cases)
    {
        const Vector2f offset = Get("a\na", test.anchor).GetAnchorOffset(Rectf(10.2F, 20.4F, 101.0F, 51.0F));
        EXPECT_EQ(offset, test.offset) << "anchor " << test.anchor;
    }
}

TEST_F(TextMeshCacheTest, CursorQueriesStayInsideTheText)
{
    const TextMeshGenerator2& three = Get("aba");
    const Rectf rect(100, 50, 200, 40);
    // An index below 0 is held at the first slot and one past the end at the last. The end of
    // "aba" is at 8 + 7 + 8 = 23, and the rectangle's corner is added to both.
    EXPECT_EQ(three.GetCursorPixelPosition(rect, -5), Vector2f(100, 50));
    EXPECT_EQ(three.GetCursorPixelPosition(rect, 1000), Vector2f(100 + 23, 50));

    const TextMeshGenerator2& lines = Get("aa\naa");
    // Above the text the answer is the first index whatever x is: local x is 10 here, which on the
    // first line would be nearest to slot 1.
    EXPECT_EQ(lines.GetCursorStringIndex(rect, Vector2f(110, 20)), 0) << "above the text";
    EXPECT_EQ(lines.GetCursorStringIndex(rect, Vector2f(190, 55)), 2) << "right of the first line";
    EXPECT_EQ(lines.GetCursorStringIndex(rect, Vector2f(190, 65)), 5) << "right of the last line";
    // Slots 3 to 5 belong to the second line, which covers y 60 to 70. Local x is 9, closer to the
    // slot at 8 than to the one at 16.
    EXPECT_EQ(lines.GetCursorStringIndex(rect, Vector2f(109, 65)), 4) << "nearer the second glyph's left edge";
    EXPECT_EQ(lines.GetCursorStringIndex(rect, Vector2f(103, 65)), 3);
    EXPECT_EQ(lines.GetCursorStringIndex(rect, Vector2f(103, 500)), 5) << "below the text";
}

TEST_F(TextMeshCacheTest, ALongTextIsLaidOutUpToTheLimitAndQueriedInsideIt)
{
    const TextMeshGenerator2& generator = Get(std::string(20000, 'a'), 0, 400.0F);
    EXPECT_EQ(generator.GetText().GetLength(), 20000);
    EXPECT_EQ(generator.GetLaidOutLength(), TextMeshGenerator2::kMaxLaidOutLength);
    EXPECT_EQ(generator.GetCursorPositions().size(), 16383u);
    // The 16382 laid-out units and the end slot make 65532 vertices, a number that 16-bit indices
    // can still address.
    EXPECT_EQ(generator.GetMesh()->GetVertexCount(), 4u * 16383u);
    EXPECT_EQ(generator.GetMesh()->GetIndexCount(), 6 * 16382);
    const Rectf rect(0, 0, 400, 400);
    // 50 glyphs per line: the last laid-out unit ends line 327.
    EXPECT_EQ(generator.GetCursorPixelPosition(rect, 19999), generator.GetCursorPositions().back());
    EXPECT_EQ(generator.GetCursorStringIndex(rect, Vector2f(1.0e6F, 1.0e6F)), 16382);
    EXPECT_EQ(generator.GetCursorStringIndex(rect, Vector2f(-1.0e6F, 1.0e6F)), 16382);
}

TEST_F(TextMeshCacheTest, UnusedGeneratorsAreCollectedAfterSixFrames)
{
    AdvanceFrames(1);
    TextMeshGenerator2& measured = Get("measured");
    // Creating a generator does not mark it as used. Only the second lookup of "hit" records frame
    // 1.
    EXPECT_EQ(measured.GetLastUsed(), 0);
    TextMeshGenerator2& hit = Get("hit");
    EXPECT_EQ(&Get("hit"), &hit);
    EXPECT_EQ(hit.GetLastUsed(), 1);
    TextMeshGenerator2& drawn = Get("drawn");
    // The ID is taken now because the generator can't be asked for its mesh once it has been
    // collected.
    const InstanceID measuredMesh = measured.GetMesh()->GetInstanceID();

    const ChannelBinding binding;
    for (int frame = 2; frame <= 7; ++frame)
    {
        AdvanceFrames(1);
        // Drawing records the current frame, so it has to come before the collection to keep this
        // generator's age at 0.
        drawn.Draw(binding);
        TextMeshGenerator2::GarbageCollect();
        const std::vector<TextMeshGenerator2*>& cache = TextMeshGenerator2::GetCache();
        // Only the address is compared, since the reference no longer names a live generator after
        // the collection.
        const bool hasMeasured = std::find(cache.begin(), cache.end(), &measured) != cache.end();
        const bool hasHit = std::find(cache.begin(), cache.end(), &hit) != cache.end();
        // A generator goes once six frames have passed since its last use: the one marked 0 at
        // frame 6, the one marked 1 at frame 7. At an age of five both are still cached.
        EXPECT_EQ(hasMeasured, frame < 6) << "frame " << frame;
        EXPECT_EQ(hasHit, frame < 7) << "frame " << frame;
        EXPECT_EQ(cache.back(), &drawn);
        if (frame == 6)
        {
            EXPECT_EQ(Object::IDToPointer(measuredMesh), nullptr) << "its mesh is destroyed with it";
        }
    }
}

TEST_F(TextMeshCacheTest, WithoutAnyFontTheLayoutComesBackWithZeroSizeQuads)
{
    // No font given and no built-in resources to give "Arial.ttf".
    const std::vector<UInt16> units = Units("ab\na");
    const TextMeshGenerator2& generator =
        TextMeshGenerator2::Lookup(UTF16String(units.data(), int(units.size())), nullptr, 0, 0.0F, 16.0F, 0, 0);
    EXPECT_EQ(generator.GetFontInstanceID(), 0);
    ExpectCursors(generator, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    EXPECT_EQ(generator.GetExtent(), Rectf(0, 0, 0, 0));
    // The three letters keep six indices each although their quads have no size; the line break
    // has none.
    EXPECT_EQ(generator.GetMesh()->GetIndexCount(), 18);
    // The text has no height, so y = 5 is below it and the answer is the last index.
    EXPECT_EQ(generator.GetCursorStringIndex(Rectf(), Vector2f(5, 5)), 4);
}

TEST_F(TextMeshCacheTest, PairKerningOfAFontWithoutItsOwnSizeStaysFinite)
{
    // A dynamic font takes a requested size; without a stored size of its
    // own the kerning is kept as stored instead of being divided by 0.
    Font& dynamic = MakeFont();
    dynamic.SetConvertCase(Font::kDynamicFont);
    dynamic.SetFontSize(0);
    dynamic.GetKerningValues().insert({{'a', 'b'}, -2.0F});
    const std::vector<UInt16> units = Units("ab");
    const TextMeshGenerator2& generator =
        TextMeshGenerator2::Lookup(UTF16String(units.data(), int(units.size())), &dynamic, 0, 0.0F, 16.0F, 12, 0);
    // A dynamic font keeps the requested size, where a table font would have it set back to 0.
    EXPECT_EQ(generator.GetFontSize(), 12);
    for (const Vector2f& slot : generator.GetCursorPositions())
        EXPECT_TRUE(std::isfinite(slot.x) && std::isfinite(slot.y));
    // Both glyphs are missing and advance alike; the pair moves b by -2.
    const std::vector<Vector2f>& slots = generator.GetCursorPositions();
    EXPECT_EQ(slots[2].x, 2.0F * slots[1].x - 2.0F);
}

TEST_F(TextMeshCacheTest, TheEngineCleanUpEmptiesTheCacheThroughItsSlot)
{
    TextMeshGenerator2::InstallEngineSeams();
    EXPECT_EQ(GetPlayerLoopSeams().textMeshGarbageCollect, &TextMeshGenerator2::GarbageCollect);
    Get("one");
    const InstanceID mesh = Get("two").GetMesh()->GetInstanceID();
    // The clean-up destroys the remaining objects, the time manager among them. The slot is
    // emptied and the handle gives up ownership first, so that TearDown does not destroy it a
    // second time.
    SetGameManager(ManagerContext::kTimeManager, nullptr);
    m_Time.release();
    CleanupAllObjects();
    EXPECT_TRUE(TextMeshGenerator2::GetCache().empty());
    EXPECT_EQ(Object::IDToPointer(mesh), nullptr);
    // These hooks are process-wide and would stay installed for the tests that follow.
    GetEngineSeams().flushTextMeshes = nullptr;
    GetPlayerLoopSeams().textMeshGarbageCollect = nullptr;
}
} // namespace
