/*
 * Checks what text an asset keeps when it is set, how the asset looks in serialized form, and that
 * it comes back from a file unchanged. The tests outside the file fixture register the classes
 * first, produce an asset by hand and destroy it at the end. The file test runs the whole path:
 * object to bytes, bytes into a serialized file, and back to an object through a PPtr.
 */
#include "Runtime/Misc/TextAsset.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Misc/AssetTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

namespace
{
// The cast is unchecked and rests on the class ID passed to Produce. Ownership goes to the caller,
// who ends with DestroySingleObject.
TextAsset* MakeTextAsset()
{
    return static_cast<TextAsset*>(Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault));
}

struct ScriptCase
{
    const char* label;
    // A std::string, because the text may hold NUL bytes that a plain C string would end at.
    std::string text;
    // True goes through AssignScript with its flag set, which skips the filtering; false goes
    // through SetScript.
    bool keepAsIs;
    std::string stored;
};

TEST(TextAssetTest, StoresValidTextAsGivenAndKeepsOnlyBytesUpTo126OfInvalidText)
{
    InitializeAssetTestClasses();
    // One bad sequence makes the whole text invalid, and then every byte above 126 goes, wherever
    // it stands. "ab\xE2\x82" lacks its third byte, so both high bytes drop out and "ab" is left.
    const ScriptCase cases[] = {
        {"plain ASCII", "line one\nline two", false, "line one\nline two"},
        // The runtime's decoder takes a lead byte's length without checking the
        // bytes that follow, so these become one (odd) character.
        {"0xE9 takes the next two bytes", "caf\xE9 au lait", false, "caf\xE9 au lait"},
        {"0xE9 cut off at the end is not UTF-8", "caf\xE9!", false, "caf!"},
        {"0xC3 0xA9 is UTF-8", "caf\xC3\xA9", false, "caf\xC3\xA9"},
        {"kept as is", "caf\xE9", true, "caf\xE9"},
        {"0x7F goes with invalid text, 0x7E stays", std::string("~\x7F\xE9x"), false, "~x"},
        {"0x7F is valid UTF-8", "a\x7F", false, "a\x7F"},
        {"a sequence cut off at the end", "ab\xE2\x82", false, "ab"},
        {"an overlong form", "\xC0\xAFok", false, "ok"},
        {"an encoded surrogate", "x\xED\xA0\x80", false, "x"},
        {"a four-byte code point", "\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
        {"NUL bytes are kept", std::string("a\0\xFF", 3), false, std::string("a\0", 2)},
    };
    for (const ScriptCase& testCase : cases)
    {
        TextAsset* asset = MakeTextAsset();
        ASSERT_NE(asset, nullptr);
        // Both calls report true even when bytes were dropped, so the result doesn't tell a caller
        // that the text changed.
        const bool result =
            testCase.keepAsIs ? asset->AssignScript(testCase.text, true) : asset->SetScript(testCase.text);
        EXPECT_TRUE(result) << testCase.label;
        // Built from data and size so that the comparison goes past an embedded NUL.
        EXPECT_EQ(std::string(asset->GetScript().data(), asset->GetScript().size()), testCase.stored) << testCase.label;
        DestroySingleObject(asset);
    }
}

TEST(TextAssetTest, IsARegisteredNamedAssetThatDeclaresNoName)
{
    InitializeAssetTestClasses();
    const Object::ClassRecord* record = Object::ClassIDToRecord(kClassIDTextAsset);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "TextAsset");
    EXPECT_NE(record->factory, nullptr);
    EXPECT_FALSE(record->isAbstract);
    EXPECT_EQ(Object::ClassIDToBaseClassID(kClassIDTextAsset), kClassIDNamedObject);
    // Shaders and scripts derive from it.
    EXPECT_TRUE(IsDerivedFromClassID(kClassIDShader, kClassIDTextAsset));
    EXPECT_TRUE(IsDerivedFromClassID(kClassIDMonoScript, kClassIDTextAsset));

    TextAsset* asset = MakeTextAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->GetScript().empty());
    EXPECT_TRUE(asset->GetPathName().empty());
    asset->SetName("Readme");
    asset->SetScript("text");
    EXPECT_EQ(asset->GetDeclaredName(), "");
    DestroySingleObject(asset);
}

TEST(TextAssetTest, StoresNameScriptAndPathAsAlignedStrings)
{
    InitializeAssetTestClasses();
    TextAsset* asset = MakeTextAsset();
    ASSERT_NE(asset, nullptr);
    asset->SetName("n");
    asset->SetScript("ab");
    asset->SetPathName("p/q.txt");
    const std::vector<UInt8> bytes = ObjectFileData(*asset, {});
    // Each string is a four-byte little-endian length, the characters, then zeros up to the next
    // multiple of four: "ab" takes 4 + 2 + 2 bytes, "p/q.txt" 4 + 7 + 1.
    const std::vector<UInt8> expected = {1, 0, 0, 0, 'n', 0,   0,   0,                      // "m_Name"
                                         2, 0, 0, 0, 'a', 'b', 0,   0,                      // "m_Script"
                                         7, 0, 0, 0, 'p', '/', 'q', '.', 't', 'x', 't', 0}; // "m_PathName"
    EXPECT_EQ(bytes, expected);

    TypeTree tree;
    GenerateTypeTree(*asset, tree);
    EXPECT_EQ(tree.m_Type, "TextAsset");
    // Must stop here on a mismatch: the loop below indexes names by child.
    ASSERT_EQ(tree.m_Children.size(), 3U);
    const char* names[] = {"m_Name", "m_Script", "m_PathName"};
    int index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[index]);
        EXPECT_EQ(child.m_Type, "string");
        EXPECT_EQ(child.m_MetaFlag & kHideInEditorMask, kHideInEditorMask);
        ++index;
    }
    DestroySingleObject(asset);
}

class TextAssetFileTest : public PersistentFilesTest
{
};

TEST_F(TextAssetFileTest, ReadsBackFromAFileWithoutAlteringTheText)
{
    TextAsset* source = static_cast<TextAsset*>(Make(kClassIDTextAsset));
    source->SetName("Data");
    // Not valid UTF-8: a file keeps whatever bytes were stored.
    source->AssignScript("raw \xE9 bytes", true);
    SerializedFileWriter writer;
    const std::vector<UInt8> bytes = ObjectFileData(*source, {});
    writer.AddObjectData(1, kClassIDTextAsset, bytes.data(), bytes.size());
    WriteFile("text.assets", writer.WriteToMemory());

    PPtr<TextAsset> reference;
    reference.SetInstanceID(m_Manager->GetInstanceIDFromPathAndLocalID(Path("text.assets"), 1));
    // There is no explicit load call; turning the PPtr into a pointer is what fetches the object.
    TextAsset* loaded = reference;
    ASSERT_NE(Keep(loaded), nullptr);
    EXPECT_STREQ(loaded->GetName(), "Data");
    EXPECT_EQ(std::string(loaded->GetScript().c_str()), "raw \xE9 bytes");
}
} // namespace
