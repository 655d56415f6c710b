/*
 * Checks how a font is stored and how it answers questions about glyphs. The storage tests write
 * fonts to bytes and read them back, patch the stored font size, inspect the type tree and collect
 * the references a remap walk visits. The lookup tests build grid fonts, whose glyph cells are
 * computed from the character code, and table fonts, whose glyphs come from records, then ask for
 * rectangles, advances, kerning, spacing and scale. Glyph records and per-character kerning take
 * effect through AfterLoad, so it runs after they change and before the font is asked. A FontLog
 * held around the calls shows whether a message was logged.
 */
#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Filters/Misc/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char kOverride[] = "Font size and style overrides are only supported for dynamic fonts.";
const char kFontSource[] = "Runtime/Filters/Misc/Font";

// Compares field by field within gtest's float tolerance of 4 ULPs, so computed uv values need not
// match bit for bit. The label tells which rectangle failed.
void ExpectRect(const Rectf& actual, const Rectf& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
    EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}

// Searches direct children only, so a nested node takes one call per level. The result points into
// the tree and is valid only as long as the tree is; null means no such child.
const TypeTree* Child(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// The element node of a vector or map field (field / Array / data).
const TypeTree* Element(const TypeTree& field)
{
    const TypeTree* array = Child(field, "Array");
    return array != nullptr ? Child(*array, "data") : nullptr;
}

float ReadFloatAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    // The offset need not be aligned for a float, so the bytes are copied instead of read through
    // a cast pointer.
    float value = 0.0F;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The stored "m_FontSize": before "m_Ascent", "m_DefaultStyle" and an empty
// "m_FontNames".
std::size_t FontSizeOffset(const std::vector<unsigned char>& bytes)
{
    // Counted from the end: size, ascent, style and the element count of the empty name list take
    // 4 bytes each, 16 in all. The offset holds only for a font without names, since stored names
    // would move the size further from the end.
    return bytes.size() - 16;
}

class FontStoredFormTest : public FontTest
{
};

// Each kind of font is filled, written, read into a fresh font and written again; equal bytes show
// that the stored values survive the trip. Kind 0 is a table font, 1 a grid font and 2 a dynamic
// font.
TEST_F(FontStoredFormTest, TableGridAndDynamicFontsRoundTrip)
{
    const CharacterInfo glyph = MakeGlyph(65, Rectf(0, 0, 5, -9), Rectf(0.25F, 0.5F, 0.125F, 0.25F), 6);
    for (int kind = 0; kind < 3; ++kind)
    {
        Font& font = MakeFont();
        font.SetName(kind == 0 ? "Table" : kind == 1 ? "Grid" : "Dynamic");
        font.SetGridFont(kind == 1);
        font.SetConvertCase(kind == 2 ? Font::kDynamicFont : 0);
        font.SetFontSize(kind == 1 ? 0 : 12);
        font.GetCharacterRects().push_back(glyph);
        font.GetPerCharacterKerning().push_back({66, 0.5F});
        font.GetKerningValues().insert({{65, 86}, -1.5F});
        font.GetFontData().assign({'t', 't', 'f'});
        font.GetFontNames().push_back("Sans");
        font.SetDefaultStyle(2);
        const std::vector<unsigned char> written = WriteObjectToBytes(font);

        Font& copy = MakeFont();
        ReadObjectFromBytes(copy, written);
        EXPECT_EQ(WriteObjectToBytes(copy), written) << kind;
        EXPECT_EQ(copy.GetFontSize(), font.GetFontSize());
        // The kinds differ in the glyph list: the dynamic font holds one record in memory but
        // stores none, so its copy has 0, while table and grid copies have 1.
        EXPECT_EQ(copy.GetCharacterRects().size(), kind == 2 ? 0U : 1U);
        EXPECT_EQ(copy.GetFontNames().size(), 1U);

        if (kind == 2)
        {
            // The stored list is empty whatever the font holds.
            Font& empty = MakeFont();
            ReadObjectFromBytes(empty, written);
            empty.GetCharacterRects().clear();
            // Convert case 0 turns the same data into a table font without glyphs. Setting the
            // dynamic value back must then reproduce the first bytes exactly.
            empty.SetConvertCase(0);
            std::vector<unsigned char> asTable = WriteObjectToBytes(empty);
            empty.SetConvertCase(Font::kDynamicFont);
            EXPECT_EQ(WriteObjectToBytes(empty), written);
            // Removing the record leaves the output unchanged, which shows that it was not part of
            // the written bytes in the first place.
            font.GetCharacterRects().clear();
            EXPECT_EQ(WriteObjectToBytes(font), written);
            EXPECT_NE(asTable, written); // only the convert-case field differs
        }
    }
}

TEST_F(FontStoredFormTest, FontSizeIsStoredAsAFloatAndHeldAsAnInt)
{
    Font& font = MakeFont();
    std::vector<unsigned char> bytes = WriteObjectToBytes(font);
    const std::size_t offset = FontSizeOffset(bytes);
    // Stops the test if the offset does not hold the fresh font's size of 0, before the cases
    // patch bytes there.
    ASSERT_FLOAT_EQ(ReadFloatAt(bytes, offset), 0.0F);
    struct Case
    {
        float stored;
        int held;
        float writtenBack;
    };
    // Sizes are cut toward zero: 12.7 is held as 12 and -3.9 as -3, not -4. NaN, infinity and
    // numbers outside the int range have no defined conversion in C++, and are expected to be held
    // as 0. The last case is the largest float below 2^31 (2147483648 - 128), so it must still be
    // kept.
    const Case cases[] = {
        {12.7F, 12, 12.0F},
        {-3.9F, -3, -3.0F},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0.0F},
        {1e30F, 0, 0.0F},
        {-1e30F, 0, 0.0F},
        {std::numeric_limits<float>::infinity(), 0, 0.0F},
        {2147483520.0F, 2147483520, 2147483520.0F},
    };
    for (const Case& test : cases)
    {
        // One buffer serves all cases; the same four bytes are overwritten each time, so nothing
        // carries over from the case before.
        std::memcpy(bytes.data() + offset, &test.stored, sizeof(float));
        Font& read = MakeFont();
        ReadObjectFromBytes(read, bytes);
        EXPECT_EQ(read.GetFontSize(), test.held) << test.stored;
        // Exact comparison works here because each expected value is a whole number that a float
        // holds exactly.
        EXPECT_EQ(ReadFloatAt(WriteObjectToBytes(read), offset), test.writtenBack) << test.stored;
    }
}

TEST_F(FontStoredFormTest, TypeTreeNamesFieldsTypesFlagsAndAlignment)
{
    Font& font = MakeFont();
    TypeTree tree;
    GenerateTypeTree(font, tree);
    EXPECT_EQ(tree.m_Type, "Font");
    EXPECT_EQ(tree.m_Version, 3);
    struct Field
    {
        const char* name;
        const char* type;
        int metaFlags;
        bool aligned;
    };
    const Field fields[] = {
        // A string marks its own alignment (on its "Array" node).
        {"m_Name", "string", 1, false},
        {"m_AsciiStartOffset", "SInt32", 0, false},
        {"m_FontCountX", "SInt32", 0, false},
        {"m_FontCountY", "SInt32", 0, false},
        {"m_Kerning", "float", 0, false},
        {"m_LineSpacing", "float", 0, false},
        {"m_PerCharacterKerning", "vector", 0x40000, false},
        {"m_ConvertCase", "SInt32", 0, false},
        {"m_DefaultMaterial", "PPtr<Material>", 0, false},
        {"m_CharacterRects", "vector", 1, false},
        {"m_Texture", "PPtr<Texture>", 1, false},
        {"m_KerningValues", "map", 1, false},
        {"m_GridFont", "bool", 1, true},
        {"m_FontData", "vector", 1, true},
        {"m_FontSize", "float", 1, false},
        {"m_Ascent", "float", 1, false},
        {"m_DefaultStyle", "UInt32", 1, false},
        {"m_FontNames", "vector", 1, false},
    };
    // The counts must agree before the walk, because index runs through the fields array without a
    // bounds check of its own.
    ASSERT_EQ(tree.m_Children.size(), std::size(fields));
    std::size_t index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        const Field& field = fields[index++];
        EXPECT_EQ(child.m_Name, field.name);
        EXPECT_EQ(child.m_Type, field.type) << field.name;
        // The alignment bits are masked off so that the table's flag column covers the remaining
        // bits only; the field's own alignment is compared separately on the next line.
        EXPECT_EQ(child.m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), field.metaFlags) << field.name;
        EXPECT_EQ((child.m_MetaFlag & kAlignBytesFlag) != 0, field.aligned) << field.name;
    }

    const TypeTree* perCharacter = Element(*Child(tree, "m_PerCharacterKerning"));
    ASSERT_NE(perCharacter, nullptr);
    EXPECT_EQ(perCharacter->m_Type, "pair");
    EXPECT_EQ(Child(*perCharacter, "first")->m_Type, "SInt32");
    EXPECT_EQ(Child(*perCharacter, "second")->m_Type, "float");

    // A stored record has just four fields. Size, style, the flipped flag and the last-used frame
    // are not among them, so a record's style, for instance, does not survive a write and a read.
    const TypeTree* record = Element(*Child(tree, "m_CharacterRects"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Type, "CharacterInfo");
    EXPECT_EQ(record->m_Version, 2);
    std::vector<std::string> names;
    for (const TypeTree& child : record->m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"index:UInt32", "uv:Rectf", "vert:Rectf", "width:float"}));

    // The map's element is a pair whose key is itself a pair of two 16-bit codes, hence the extra
    // level here.
    const TypeTree* kerning = Element(*Child(tree, "m_KerningValues"));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(kerning->m_Type, "pair");
    const TypeTree* codes = Child(*kerning, "first");
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->m_Type, "pair");
    EXPECT_EQ(Child(*codes, "first")->m_Type, "UInt16");
    EXPECT_EQ(Child(*codes, "second")->m_Type, "UInt16");
    EXPECT_EQ(Child(*kerning, "second")->m_Type, "float");

    const TypeTree* name = Element(*Child(tree, "m_FontNames"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_Type, "string");
    EXPECT_EQ(Element(*Child(tree, "m_FontData"))->m_Type, "char");
}

TEST_F(FontStoredFormTest, ReferenceWalkVisitsTheMaterialAndTheTextureOnly)
{
    Font& font = MakeFont();
    font.SetMaterial(PPtr<Orvex::Material>());
    std::vector<InstanceID> visited;
    Texture2D* texture =
        static_cast<Texture2D*>(Keep(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault)));
    font.SetTexture(PPtr<Texture>(texture));
    font.SetMaterial(PPtr<Orvex::Material>());
    // Hands every ID back unchanged, so the walk is observed without remapping anything. The ids
    // pointer has no default and must be set before the transfer starts.
    struct Collector : GenerateIDFunctor
    {
        std::vector<InstanceID>* ids;
        InstanceID GenerateInstanceID(InstanceID id, int) override
        {
            ids->push_back(id);
            return id;
        }
    } collector;
    collector.ids = &visited;
    PPtrRemapTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&collector);
    font.VirtualRedirectTransfer(transfer);
    // The empty material reference is still visited, as ID 0, and comes before the texture,
    // matching the field order in the type tree.
    EXPECT_EQ(visited, (std::vector<InstanceID>{0, texture->GetInstanceID()}));
}

class FontLookupTest : public FontTest
{
};

TEST_F(FontLookupTest, FreshFontIsASixteenBySixteenGrid)
{
    Font& font = MakeFont();
    EXPECT_TRUE(font.IsGridFont());
    EXPECT_EQ(font.GetFontCountX(), 16);
    EXPECT_EQ(font.GetFontCountY(), 16);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(), 0.1F);
    EXPECT_FLOAT_EQ(font.GetKerning(), 1.0F);
    Rectf vert;
    Rectf uv;
    // Starts as true so that the first lookup has to write false rather than leave the variable
    // alone.
    bool flipped = true;
    struct Case
    {
        unsigned code;
        Rectf uv;
    };
    // Rows count down from the top and a cell is 1/16 = 0.0625 on each side. Code 17 is column 1,
    // row 1: u = 0.0625, v = 1 - 2 * 0.0625 = 0.875. Code 300 is column 12, row 18: u = 0.75, v =
    // 1 - 19 * 0.0625 = -0.1875.
    const Case cases[] = {
        {0, Rectf(0.0F, 0.9375F, 0.0625F, 0.0625F)},
        {17, Rectf(0.0625F, 0.875F, 0.0625F, 0.0625F)},
        {255, Rectf(0.9375F, 0.0F, 0.0625F, 0.0625F)},
        // Beyond the grid: below v = 0.
        {256, Rectf(0.0F, -0.0625F, 0.0625F, 0.0625F)},
        {300, Rectf(0.75F, -0.1875F, 0.0625F, 0.0625F)},
    };
    FontLog log;
    for (const Case& test : cases)
    {
        font.LookupGlyph(test.code, 7, 3, vert, uv, flipped);
        ExpectRect(vert, Rectf(0.0F, 0.0F, 1.0F, -1.0F), "vert");
        ExpectRect(uv, test.uv, "uv");
        EXPECT_FALSE(flipped);
    }
    // Grid fonts ignore size and style without a message.
    EXPECT_TRUE(log.Entries().empty());
    // The cache check is stricter than the lookup: 255 is the last of the 256 cells, and 256 is no
    // glyph although the lookup computed a rectangle for it.
    EXPECT_TRUE(font.IsGlyphCached(255, 0, 0));
    EXPECT_FALSE(font.IsGlyphCached(256, 0, 0));
}

TEST_F(FontLookupTest, GridAdvanceUsesPerCharacterKerningFirstDuplicateWins)
{
    Font& font = MakeFont();
    font.SetKerning(2.0F);
    font.SetAsciiStartOffset(32);
    // Entries are keyed by character code, even with a start offset of 32, and scale the kerning
    // of 2: 'A' gives 2 * 0.25 = 0.5, and 'B' uses its first entry, 2 * 0.5 = 1, not 1.5 from the
    // later one. 'C' has no entry and keeps the plain 2.
    font.GetPerCharacterKerning().assign({{66, 0.5F}, {65, 0.25F}, {66, 0.75F}});
    font.AfterLoad(kAfterLoadFromDisk);
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('A', 0, 0), 0.5F);
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('B', 0, 0), 1.0F);
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('C', 0, 0), 2.0F);
    // The tab advance of a grid font is code 9's.
    font.GetPerCharacterKerning().assign({{9, 3.0F}, {32, 5.0F}});
    font.AfterLoad(kAfterLoadFromDisk);
    font.SetAsciiStartOffset(0);
    // AfterLoad runs again because the offset has changed; code 9 lies below the old start of 32.
    // The tab is then 2 * 3 = 6, where the space entry would give 10.
    font.AfterLoad(kAfterLoadFromDisk);
    EXPECT_FLOAT_EQ(font.GetTabAdvance(), 6.0F);
}

TEST_F(FontLookupTest, TableFontLookupsAndTheOverrideRule)
{
    const Rectf vert(1, 2, 5, -9);
    const Rectf uv(0.5F, 0.25F, 0.125F, 0.0625F);
    Font& font = MakeTableFont({MakeGlyph(65, vert, uv, 6), MakeGlyph(32, Rectf(), Rectf(), 3),
                                MakeGlyph(9, Rectf(), Rectf(), 11), MakeGlyph(300, vert, uv, 7)},
                               12);
    // Kerning multiplies the stored advance, so 'A' gives 6 * 2 = 12. The tab check below expects
    // 3 * 2 = 6 from the space record; the record of code 9 would give 22.
    font.SetKerning(2.0F);
    FontLog log;
    Rectf foundVert;
    Rectf foundUV;
    bool flipped = true;
    font.LookupGlyph('A', 0, 0, foundVert, foundUV, flipped);
    ExpectRect(foundVert, vert, "vert");
    ExpectRect(foundUV, uv, "uv");
    EXPECT_FALSE(flipped);
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('A', 0, 0), 12.0F);
    // The font's own size counts as 0.
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('A', 12, 0), 12.0F);
    EXPECT_TRUE(log.Entries().empty());
    // Tabs of table fonts advance like a space.
    EXPECT_FLOAT_EQ(font.GetTabAdvance(), 6.0F);

    // A missing character: zero rectangles, advance 0.
    font.LookupGlyph('Z', 0, 0, foundVert, foundUV, flipped);
    // The rectangles still held the values of 'A', so zeros here show that a miss overwrites the
    // output instead of leaving it alone.
    ExpectRect(foundVert, Rectf(), "missing vert");
    ExpectRect(foundUV, Rectf(), "missing uv");
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('Z', 0, 0), 0.0F);
    EXPECT_FALSE(font.IsGlyphCached('Z', 0, 0));
    EXPECT_TRUE(log.Entries().empty());

    // Another size: the override message once per call, then size 0.
    font.LookupGlyph('Z', 24, 0, foundVert, foundUV, flipped);
    EXPECT_EQ(log.Count(kOverride), 1);
    // Size and style both differ here, yet only one message is added, and the fallback to size 0
    // and style 0 still finds 'A'.
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('A', 24, 1), 12.0F);
    EXPECT_FALSE(font.IsGlyphCached('Z', 0, 2));
    // One message each from the lookup, the advance and the cache check, the last caused by style
    // 2 alone.
    ASSERT_EQ(log.Count(kOverride), 3);
    for (const FontLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.file, kFontSource);
        EXPECT_EQ(entry.mode, 1);
        EXPECT_EQ(entry.instanceID, 0);
    }
}

TEST_F(FontLookupTest, ConvertCaseTakesTheLowByteAsASignedByte)
{
    const Rectf upper(0, 0, 4, -8);
    Font& font = MakeTableFont({MakeGlyph('A', upper, Rectf(0, 0, 0.5F, 0.5F), 5),
                                MakeGlyph('a', Rectf(0, 0, 3, -6), Rectf(0.5F, 0, 0.5F, 0.5F), 4)});
    // Set after AfterLoad with no second one: the case is applied when a character is looked up,
    // so the mode can change without rebuilding the glyph tables.
    font.SetConvertCase(1);
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    // 0x141 and 0x161 have the low bytes 0x41 and 0x61, 'A' and 'a'. The higher bits are dropped
    // before the conversion, so all four codes end at the record of 'A'.
    for (unsigned code : {unsigned('a'), unsigned('A'), 0x141U, 0x161U})
    {
        font.LookupGlyph(code, 0, 0, vert, uv, flipped);
        ExpectRect(vert, upper, "upper-cased");
        EXPECT_FLOAT_EQ(font.GetGlyphAdvance(code, 0, 0), 5.0F) << code;
    }
    // Mode 2 converts the other way: 'A' now finds the record of 'a', which is 3 wide instead of
    // 4.
    font.SetConvertCase(2);
    font.LookupGlyph('A', 0, 0, vert, uv, flipped);
    EXPECT_FLOAT_EQ(vert.width, 3.0F);
    // 0xE9 is a negative signed byte: its index is never found.
    EXPECT_EQ(font.ToGlyphIndex(0xE9), UInt32(-23));
    // Without conversion the code keeps all its bits, so 0x141 is not cut to its low byte.
    font.SetConvertCase(0);
    EXPECT_EQ(font.ToGlyphIndex(0x141), 0x141U);
    // Other values behave as 0.
    font.SetConvertCase(7);
    EXPECT_EQ(font.ToGlyphIndex('a'), UInt32('a'));
}

TEST_F(FontLookupTest, GlyphTablesFromTheStoredRecords)
{
    const Rectf first(0, 0, 1, -1);
    const Rectf second(0, 0, 2, -2);
    // Two records have the unset index 0xFFFFFFFF, two share index 300, and code 40 exists in
    // style 1 only. The different advances tell which record a lookup reached.
    Font& font = MakeTableFont({MakeGlyph(0xFFFFFFFFU, first, Rectf(), 1), MakeGlyph(0xFFFFFFFFU, second, Rectf(), 2),
                                MakeGlyph(300, second, Rectf(), 3), MakeGlyph(300, first, Rectf(), 9),
                                MakeGlyph(40, first, Rectf(), 4, 0, 1)});
    // Unset indices take their list position, written back.
    EXPECT_EQ(font.GetCharacterRects()[0].index, 0U);
    EXPECT_EQ(font.GetCharacterRects()[1].index, 1U);
    // A fresh font's kerning is 1, so these results are the stored advances themselves.
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance(0, 0, 0), 1.0F);
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance(1, 0, 0), 2.0F);
    // Index 300 lives in the glyph list (first record kept), found at size 0
    // and style 0 only; a styled record is never reached on a table font.
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance(300, 0, 0), 3.0F);
    EXPECT_TRUE(font.IsGlyphCached(300, 0, 0));
    FontLog log;
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance(300, 5, 0), 3.0F);
    // Style 1 is dropped after the message, and code 40 has no record in style 0, so the answer is
    // 0 rather than the stored 4.
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance(40, 0, 1), 0.0F);
    EXPECT_EQ(log.Count(kOverride), 2);
}

TEST_F(FontLookupTest, IsGlyphCachedStampsTheRecordWithTheRenderedFrameCount)
{
    // The expected stamps are the rendered frame count, so it has to start from a known 0,
    // whatever earlier tests did.
    ResetPlayerLoop();
    std::vector<CharacterInfo> records = {MakeGlyph('A', Rectf(), Rectf(), 5), MakeGlyph('B', Rectf(), Rectf(), 0),
                                          MakeGlyph(300, Rectf(), Rectf(), 0)};
    // -7 differs from the frame count of 0, so a stamped record can be told from an untouched one.
    for (CharacterInfo& record : records)
        record.lastUsedInFrame = -7;
    Font& font = MakeTableFont(records);
    ASSERT_EQ(GetRenderedFrameCount(), 0);
    EXPECT_TRUE(font.IsGlyphCached('A', 0, 0));
    EXPECT_EQ(font.FindGlyphRecord('A', 0, 0)->lastUsedInFrame, 0);
    // A table slot without an advance is no glyph and keeps its stamp; a
    // glyph-list record counts whatever its advance.
    EXPECT_FALSE(font.IsGlyphCached('B', 0, 0));
    EXPECT_EQ(font.FindGlyphRecord('B', 0, 0)->lastUsedInFrame, -7);
    EXPECT_TRUE(font.IsGlyphCached(300, 0, 0));
    EXPECT_EQ(font.FindGlyphRecord(300, 0, 0)->lastUsedInFrame, 0);
    // Looking a glyph up does not stamp it.
    records[0].lastUsedInFrame = -7;
    // A new font is needed because the cache check has already stamped 'A' in the first one.
    Font& other = MakeTableFont(records);
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    other.LookupGlyph('A', 0, 0, vert, uv, flipped);
    EXPECT_EQ(other.FindGlyphRecord('A', 0, 0)->lastUsedInFrame, -7);
}

TEST_F(FontLookupTest, LineSpacingScalesWithTheRequestedSize)
{
    Font& font = MakeFont();
    font.SetLineSpacing(15.0F);
    font.SetFontSize(12);
    // The spacing grows by requested size over own size: 15 * 24 / 12 = 30. A request of 0 means
    // the font's own size and leaves 15 unscaled. With an own size of 0 there is nothing to divide
    // by, so the spacing again stays as set.
    EXPECT_FLOAT_EQ(font.GetScaledLineSpacing(24), 30.0F);
    EXPECT_FLOAT_EQ(font.GetScaledLineSpacing(0), 15.0F);
    font.SetFontSize(0);
    EXPECT_FLOAT_EQ(font.GetScaledLineSpacing(24), 15.0F);
}

TEST_F(FontLookupTest, GridPixelScaleFromTheTextureOrTheMaterial)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Keep(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(256, 64, kTexFormatAlpha8));
    Font& font = MakeFont();
    FontLog log;

    font.SetTexture(PPtr<Texture>(texture));
    // The scale is one over the cell width in pixels: 256 / 16 columns = 16. The height of 64
    // plays no part; it would give 1/4.
    EXPECT_FLOAT_EQ(font.GetGridPixelScale(), 1.0F / 16.0F);
    font.SetFontCount(3, 16);
    // The cell width is an integer division: 256 / 3 is 85, without the remainder.
    EXPECT_FLOAT_EQ(font.GetGridPixelScale(), 1.0F / 85.0F);
    // A texture narrower than the column count: a cell width of 0.
    font.SetFontCount(300, 16);
    // 256 / 300 is 0 in integers, and one over a zero float is infinity. A negative column count
    // is likewise carried through, as the next case shows with -16.
    EXPECT_TRUE(std::isinf(font.GetGridPixelScale()));
    font.SetFontCount(-16, 16);
    EXPECT_FLOAT_EQ(font.GetGridPixelScale(), -1.0F / 16.0F);
    font.SetFontCount(16, 16);

    // Without a texture the default material's "_MainTex" stands in.
    Orvex::Material* material = Orvex::Material::CreateMaterial(nullptr, 0);
    Keep(material);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = texture;
    // The font's own reference is cleared so that the material becomes the source. It holds the
    // same texture, so the expected scale stays 1/16.
    font.SetTexture(PPtr<Texture>());
    font.SetMaterial(PPtr<Orvex::Material>(material));
    EXPECT_FLOAT_EQ(font.GetGridPixelScale(), 1.0F / 16.0F);
    EXPECT_TRUE(log.Entries().empty());

    // Neither: the message with the font's instance ID, 1.0.
    font.SetMaterial(PPtr<Orvex::Material>());
    EXPECT_FLOAT_EQ(font.GetGridPixelScale(), 1.0F);
    ASSERT_EQ(log.Entries().size(), 1U);
    EXPECT_EQ(log.Entries()[0].message, "Unable to find texture for font");
    EXPECT_EQ(log.Entries()[0].instanceID, font.GetInstanceID());
    EXPECT_EQ(log.Entries()[0].mode, 1);

    // Table fonts have scale 1.
    font.SetGridFont(false);
    // The font still has neither texture nor material here, so for a table font the scale does not
    // depend on finding one.
    EXPECT_FLOAT_EQ(font.GetGridPixelScale(), 1.0F);
}

TEST_F(FontLookupTest, GridWithoutColumnsAnswersEmptyGlyphsAndScaleOne)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Keep(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(256, 64, kTexFormatAlpha8));
    Font& font = MakeFont();
    font.SetTexture(PPtr<Texture>(texture));
    // Zero columns would mean dividing by zero in both the cell and the scale, so the expected
    // answers are an empty glyph and 1. This differs from 300 columns above, where the count is
    // valid and the cell width comes out as 0.
    font.SetFontCount(0, 0);
    // Filled with ones so that the zeros checked below must have been written by the lookup.
    Rectf vert(1, 1, 1, 1);
    Rectf uv(1, 1, 1, 1);
    bool flipped = true;
    font.LookupGlyph('A', 0, 0, vert, uv, flipped);
    ExpectRect(vert, Rectf(), "vert");
    ExpectRect(uv, Rectf(), "uv");
    EXPECT_FALSE(flipped);
    EXPECT_FLOAT_EQ(font.GetGridPixelScale(), 1.0F);
    EXPECT_FALSE(font.IsGlyphCached('A', 0, 0));
}

TEST_F(FontLookupTest, PairKerningSearchUsesTheSignedLowByteOrderAsStored)
{
    Font& font = MakeFont();
    // Inserting does not sort, so the pairs have to go in by hand in the order that the search
    // expects.
    FontKerningValues& values = font.GetKerningValues();
    // In the comparator's order: 0xE9 (as -23) comes before 'A'.
    values.insert({{0xE9, 'B'}, 1.0F});
    values.insert({{'A', 'V'}, -2.0F});
    // The low byte of 0x141 is 0x41, equal to 'A', so the second code decides the order, and 'W'
    // after 'V' keeps the list sorted.
    values.insert({{0x141, 'W'}, -3.0F});
    float offset = 0.0F;
    EXPECT_TRUE(font.GetKerningPair(0xE9, 'B', offset));
    EXPECT_FLOAT_EQ(offset, 1.0F);
    EXPECT_TRUE(font.GetKerningPair('A', 'V', offset));
    EXPECT_FLOAT_EQ(offset, -2.0F);
    // Only the low byte counts: 0x41 finds the pair stored for 0x141 as well
    // as its own, whichever the search reaches first.
    EXPECT_TRUE(font.GetKerningPair(0x141, 'W', offset));
    EXPECT_FALSE(font.GetKerningPair('A', 'B', offset));

    // Stored out of order and not re-sorted: the binary search misses the
    // pairs it skips.
    Font& unsorted = MakeFont();
    FontKerningValues& stored = unsorted.GetKerningValues();
    // Each pair's offset equals its first code, so a hit also shows which pair was found.
    for (UInt16 first : {'A', 'D', 'B', 'C'})
        stored.insert({{first, 'a'}, float(first)});
    // The stored order is A, D, B, C. A lower-bound search for 'B' starts at index 2, moves left
    // and stops at D, which does not match. For 'D' it passes B and C, both smaller, and runs off
    // the end. 'A' and 'C' happen to lie where the search arrives.
    EXPECT_TRUE(unsorted.GetKerningPair('A', 'a', offset));
    EXPECT_FALSE(unsorted.GetKerningPair('B', 'a', offset));
    EXPECT_TRUE(unsorted.GetKerningPair('C', 'a', offset));
    EXPECT_FLOAT_EQ(offset, float('C'));
    EXPECT_FALSE(unsorted.GetKerningPair('D', 'a', offset));
    // A write and a read keep that order.
    Font& copy = MakeFont();
    // Reading must not sort the pairs: that would make 'B' and 'D' findable and change the kerning
    // of text set in such a font.
    ReadObjectFromBytes(copy, WriteObjectToBytes(unsorted));
    EXPECT_TRUE(copy.GetKerningPair('A', 'a', offset));
    EXPECT_FALSE(copy.GetKerningPair('B', 'a', offset));
}
} // namespace
