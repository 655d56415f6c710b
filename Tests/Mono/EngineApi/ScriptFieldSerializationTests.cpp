/*
 * Checks how the fields of managed script objects are turned into bytes, type trees and remapped
 * references, and back again. The byte tests write an object, compare the result with hand-built
 * bytes, read it into a new object and often write that one again to see that nothing changed.
 * Other tests send the same kinds of object through the type tree, remap, clone and copy paths. A
 * walk may change the object it visits, since null nested objects are created on the way, so the
 * order of calls inside a test matters. A ScriptLog must exist before the walk whose messages it
 * is to collect.
 */
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Mono/EngineApi/ScriptFieldTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
MonoClassField* Field(MonoObject* object, const char* name)
{
    // Mono's lookup starts at the object's own class and goes on through its base classes, so
    // inherited fields are found by name too.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    EXPECT_NE(field, nullptr) << name;
    return field;
}

// Mono copies the field's raw storage into value, so T has to match it exactly: SInt32 for an int
// field, and a pointer such as MonoString* or MonoArray* for a reference field.
template <class T> T GetValue(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, Field(object, name), &value);
    return value;
}

void SetObject(MonoObject* object, const char* name, void* value)
{
    // For a reference field Mono expects the object pointer itself, not the address of a variable
    // holding it. Passing null therefore clears the field. A value-type field would need a pointer
    // to the value instead.
    mono_field_set_value(object, Field(object, name), value);
}

std::vector<UInt8> Bytes(std::initializer_list<int> values)
{
    std::vector<UInt8> bytes;
    for (int value : values)
        bytes.push_back(UInt8(value));
    return bytes;
}

// Each value takes four bytes here against one in Bytes, so Ints({1, 4}) is eight bytes. In the
// expected data it serves for counts, string lengths, instance IDs and plain ints alike.
std::vector<UInt8> Ints(std::initializer_list<SInt32> values)
{
    std::vector<UInt8> bytes;
    for (SInt32 value : values)
        AppendInt(bytes, value);
    return bytes;
}

std::vector<UInt8> Concat(std::initializer_list<std::vector<UInt8>> parts)
{
    std::vector<UInt8> bytes;
    for (const std::vector<UInt8>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

const TypeTree* Child(const TypeTree& node, const char* path)
{
    // The path is dotted, as in "ints.Array.data". A path that is not found is recorded as a
    // failure and returned as null, so a caller going through a table can carry on with the next
    // row.
    const TypeTree* child = FindTypeTreeChild(node, path);
    EXPECT_NE(child, nullptr) << path;
    return child;
}

// Every node's (name, type, metaflags without the alignment bits), in order.
std::string Shape(const TypeTree& node)
{
    std::string text = node.m_Name + ":" + node.m_Type;
    if (!node.m_Children.empty())
    {
        text += "(";
        // Each child is followed by a space, the last one included, which is why the expected
        // texts have a space before every closing parenthesis, as in "(m_FileID:SInt32
        // m_PathID:SInt32 )".
        for (const TypeTree& child : node.m_Children)
            text += Shape(child) + " ";
        text += ")";
    }
    return text;
}

// Stands in for a real remapper: it notes each reference it is asked about, in order and with
// repeats, and answers from a table set by the test.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, int metaFlags) override
    {
        seen.push_back({id, metaFlags});
        // An ID without an entry is answered with itself, so a walk that stores the answers leaves
        // those references as they were.
        auto found = remap.find(id);
        return found != remap.end() ? found->second : id;
    }
    std::vector<std::pair<InstanceID, int>> seen;
    std::map<InstanceID, InstanceID> remap;
};

// The script behaviour's class set-up (its seams and clone step) as engine
// start-up runs it.
class ScriptFieldSerializationTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The guard holds for the whole process, so repeating the suite does not run the class
        // set-up again.
        static std::once_flag once;
        std::call_once(once, [] { MonoBehaviour::InitializeClass(); });
    }
};

// Entries made through the log (each once), whose text contains part.
int CountLogged(const ScriptLog& log, const std::string& part)
{
    int count = 0;
    for (const ScriptLogEntry& entry : log.Entries())
        count += entry.message.find(part) != std::string::npos ? 1 : 0;
    return count;
}

TEST_F(ScriptFieldSerializationTest, EveryFieldKindRoundTripsToIdenticalBytes)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ScriptBehaviour source = MakeScriptBehaviour("AllFields");
    ScriptBehaviour target = MakeScriptBehaviour("AllFields");
    ASSERT_NE(source.behaviour->GetInstance(), nullptr);
    MonoObject* instance = source.behaviour->GetInstance();
    // The third argument is a live behaviour whose reference is written by instance ID, so target
    // has to outlive the reads below for that ID to resolve.
    CallStatic("AllFields", "Fill", {instance, ScriptingObjectOf(asset.get()), target.behaviour->GetInstance()});

    // Created after the fill, so it counts errors from the write, the reads and the later checks
    // alone.
    ScriptLog log;
    const std::vector<UInt8> written = WriteScriptFields(instance);
    ScriptBehaviour fresh = MakeScriptBehaviour("AllFields");
    MonoObject* copy = fresh.behaviour->GetInstance();
    EXPECT_EQ(ReadScriptFields(copy, written), written.size());
    // Equal bytes alone would not reveal a field that both the writer and the reader skip. The
    // comparison of the managed descriptions that follows covers that case.
    EXPECT_EQ(WriteScriptFields(copy), written);
    EXPECT_EQ(Describe(copy), Describe(instance));
    EXPECT_EQ(log.ErrorCount(), 0);
    // The list of capacity 8 and count 3 comes back with a backing array of
    // exactly its count.
    EXPECT_EQ(IntResult(CallStatic("AllFields", "FloatListCapacity", {copy})), 3);
}

TEST_F(ScriptFieldSerializationTest, ByteLayouts)
{
    // A count of 5 as a four-byte little-endian int, the five elements, then three zero bytes that
    // bring the total to 12, a multiple of four.
    const std::vector<UInt8> aligned5 = Bytes({5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0});
    double value = 2.5;
    std::vector<UInt8> doubleBytes(8);
    // Copying the double's own storage gives the expected bytes in the machine's representation,
    // with no need to spell them out.
    std::memcpy(doubleBytes.data(), &value, 8);
    std::vector<UInt8> bounds;
    for (float component : {1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F})
        AppendFloat(bounds, component);
    std::vector<UInt8> floats3 = Ints({3});
    for (float component : {1.0F, 2.0F, 3.0F})
        AppendFloat(floats3, component);
    struct Case
    {
        const char* className;
        std::vector<UInt8> expected;
    };
    // A short field is padded before the next one: the bool gives 1 and three zeros, then 7 starts
    // at offset 4. In StringArrayWithNull the count 2 is followed by length 1, 'a' and three
    // padding bytes, and the null string is just a length of 0, for 16 bytes in total.
    const Case cases[] = {
        {"BoolThenInt", Bytes({1, 0, 0, 0, 7, 0, 0, 0})},
        {"ByteEnumThenInt", Bytes({200, 0, 0, 0, 7, 0, 0, 0})},
        {"IntEnumOnly", Ints({70000})},
        {"NullString", Ints({0})},
        {"FiveBytes", aligned5},
        {"FiveBools", Bytes({5, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0})},
        {"ThreeInts", Ints({3, 1, 2, 3})},
        {"NullArray", Ints({0})},
        {"FloatList", floats3},
        {"StringArrayWithNull", Concat({Ints({2, 1}), Bytes({'a', 0, 0, 0}), Ints({0})})},
        {"DoubleAndBounds", Concat({doubleBytes, bounds})},
        // Only the list of strings: arrays of Bounds, double, script structs
        // and long, dictionaries, jagged and multi-dimensional arrays are
        // not transferred.
        {"NoArrays", Concat({Ints({1, 4}), Bytes({'k', 'e', 'p', 't'})})},
        {"SelfHolder", Ints({1, 2})},
    };
    for (const Case& test : cases)
    {
        // Nothing is filled in before the write, so the expected bytes spell out the values a new
        // object of that class starts with.
        MonoObject* object = NewScriptObject(test.className);
        const std::vector<UInt8> written = WriteScriptFields(object);
        EXPECT_EQ(written, test.expected) << test.className;
        MonoObject* fresh = NewScriptObject(test.className);
        EXPECT_EQ(ReadScriptFields(fresh, written), written.size()) << test.className;
        EXPECT_EQ(WriteScriptFields(fresh), written) << test.className;
    }
}

TEST_F(ScriptFieldSerializationTest, NullsReadBackAsEmptyValues)
{
    MonoObject* text = NewScriptObject("NullString");
    ReadScriptFields(text, Ints({0}));
    MonoString* string = GetValue<MonoString*>(text, "text");
    // Null and empty strings are both written as length 0, so the reader cannot tell them apart
    // and settles on an empty string. Script code thus gets an object where it had null.
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(MonoStringToUTF8(string), "");

    MonoObject* array = NewScriptObject("NullArray");
    ReadScriptFields(array, Ints({0}));
    MonoArray* data = GetValue<MonoArray*>(array, "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(data), 0);

    MonoObject* strings = NewScriptObject("StringArrayWithNull");
    // The argument is evaluated first, so the object is written and then read back into itself.
    // Its second element started as null and must be a string object afterwards.
    ReadScriptFields(strings, WriteScriptFields(strings));
    MonoArray* read = GetValue<MonoArray*>(strings, "data");
    ASSERT_EQ(GetScriptingArrayLength(read), 2);
    ASSERT_NE(mono_array_get(read, MonoString*, 1), nullptr);

    MonoObject* list = NewScriptObject("FloatList");
    // Clearing the field makes the reader create the list itself. The bytes after the count of 2
    // are two four-byte zeros, which read as the floats 0 and 0.
    SetObject(list, "data", nullptr);
    ReadScriptFields(list, Concat({Ints({2}), Ints({0, 0})}));
    EXPECT_EQ(
        IntResult(mono_runtime_invoke(ScriptMethod(mono_object_get_class(list), "Count"), list, nullptr, nullptr)), 2);
}

TEST_F(ScriptFieldSerializationTest, FieldSelection)
{
    // The log is in place before the behaviour is made, so the single message expected below
    // covers both its creation and the write.
    ScriptLog log;
    ScriptBehaviour behaviour = MakeScriptBehaviour("Selection");
    MonoObject* selection = behaviour.behaviour->GetInstance();
    ASSERT_NE(selection, nullptr);
    std::vector<UInt8> expected = Ints({3});
    AppendFloat(expected, 5.0F);
    // attributedProtected, hidden, two null references, after.
    expected = Concat({expected, Ints({8, 9, 0, 0, 0, 0, 17})});
    // Each null reference takes two ints, so five plain values and two references come to 5 * 4 +
    // 2 * 8 = 36 bytes. A field wrongly taken or left out would change the length or shift the
    // values after it.
    EXPECT_EQ(WriteScriptFields(selection), expected);
    // The enum over a 64-bit integer is named, once per walk.
    EXPECT_EQ(CountLogged(log, "Unsupported enum type: longEnum"), 1);

    // SerializePrivateVariables on the class does not reach its base.
    ScriptBehaviour marked = MakeScriptBehaviour("SelectionMarked");
    ASSERT_NE(marked.behaviour->GetInstance(), nullptr);
    std::vector<UInt8> markedExpected;
    AppendFloat(markedExpected, 2.0F);
    markedExpected = Concat({markedExpected, Ints({3})});
    AppendFloat(markedExpected, 4.0F);
    AppendFloat(markedExpected, 5.0F);
    markedExpected = Concat({markedExpected, Ints({6, 7})});
    // Six values of four bytes each, 24 in all. A private field taken from the base class would
    // add bytes to these.
    EXPECT_EQ(WriteScriptFields(marked.behaviour->GetInstance()), markedExpected);
}

TEST_F(ScriptFieldSerializationTest, UnsupportedEnumsTakeNoBytesAndAreNamed)
{
    ScriptLog log;
    MonoObject* object = NewScriptObject("UnsupportedEnums");
    // Just the one int is written: an enum the walk cannot handle leaves neither a placeholder nor
    // padding behind.
    EXPECT_EQ(WriteScriptFields(object), Ints({5}));
    const std::vector<ScriptLogEntry> entries = log.Entries();
    // Must be an ASSERT, because the entries are indexed right after it.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].message, "Unsupported enum type: single");
    // The reported file and line are compared literally. The single enum and the array of enums
    // are reported from different places, so the two entries show that both paths were taken.
    EXPECT_EQ(entries[0].file, "Runtime/Mono/MonoBehaviourSerialization");
    EXPECT_EQ(entries[0].line, 464);
    EXPECT_EQ(entries[1].message, "Unsupported enum type: many");
    EXPECT_EQ(entries[1].file, "Runtime/Mono/MonoBehaviourSerialization_Array");
    EXPECT_EQ(entries[1].line, 431);
}

TEST_F(ScriptFieldSerializationTest, NestingEndsAtDepthEight)
{
    MonoObject* chain = NewScriptObject("Chain");
    // Writing creates each missing link as it goes down, so the chain's length can only be checked
    // after this call.
    const std::vector<UInt8> written = WriteScriptFields(chain);
    // Links at depths 1 to 8 were created; the one at depth 8 stops at its
    // nested field: before, no array of Inner, the int array, middle.
    EXPECT_EQ(IntResult(CallStatic("Chain", "Length", {chain})), 8);
    // Depths 1-7: before, inners (count, one Inner of int and empty string),
    // ints (count, one), middle, after.
    const std::size_t perLink = 4 + 12 + 8 + 4 + 4;
    // A full link takes 32 bytes, so the whole is 7 * 32 + 16 = 240 bytes. The last 16 belong to
    // the link at depth 8, which is cut short at its nested field.
    ASSERT_EQ(written.size(), 7 * perLink + 16);
    // Its bytes follow the seven links' fields before their nested ones.
    const std::size_t deepest = 7 * (perLink - 4);
    // In each link "after" follows the nested link, so the seven of them end up behind the deepest
    // one. The deepest link therefore starts at 7 * 28 = 196 and ends at 212, and the remaining 28
    // bytes are the seven "after" values.
    const std::vector<UInt8> slice(written.begin() + deepest, written.begin() + deepest + 16);
    // In order: before is 1, the int array has a count of 1 and the element 9, and middle is 4. No
    // count for the array of Inner appears at this depth.
    EXPECT_EQ(slice, Ints({1, 1, 9, 4}));

    MonoObject* fresh = NewScriptObject("Chain");
    EXPECT_EQ(ReadScriptFields(fresh, written), written.size());
    EXPECT_EQ(WriteScriptFields(fresh), written);
}

TEST_F(ScriptFieldSerializationTest, NestedObjectArrays)
{
    MonoObject* object = NewScriptObject("CountedArray");
    // Null elements are created and stored by the write.
    int two = 2;
    // An int argument reaches a managed method by address in Mono's invoke interface, hence &two,
    // while the object is passed as its own pointer.
    CallStatic("CountedArray", "Make", {object, &two});
    const std::vector<UInt8> written = WriteScriptFields(object);
    // The count 2 and one int for each of the created elements, followed by 0 and 1, which belong
    // to the fields after the array.
    EXPECT_EQ(written, Ints({2, 0, 0, 0, 1}));
    MonoObject* first = CallStatic("CountedArray", "First", {object});
    ASSERT_NE(first, nullptr);

    // The same count reads into the existing elements; another replaces them.
    ReadScriptFields(object, Ints({2, 5, 6, 0, 1}));
    EXPECT_EQ(CallStatic("CountedArray", "First", {object}), first);
    // Read through the pointer taken before the transfer, so it shows that the value was put into
    // the existing element and not into a replacement.
    EXPECT_EQ(GetValue<SInt32>(first, "value"), 5);
    // The count drops from 2 to 1, which calls for a new array. Its element gets the value 8, and
    // 0 and 1 again fill the fields after the array.
    ReadScriptFields(object, Ints({1, 8, 0, 1}));
    EXPECT_EQ(IntResult(CallStatic("CountedArray", "Length", {object})), 1);
    EXPECT_NE(CallStatic("CountedArray", "First", {object}), first);
}

TEST_F(ScriptFieldSerializationTest, DamagedNestedObjectCountsAreRefused)
{
    struct Case
    {
        const char* className;
        std::vector<UInt8> bytes;
        // The reader reports each bound the count breaks: the object's end,
        // and the file's too for a count beyond the whole file.
        int messages;
    };
    const Case cases[] = {
        // Each Counted takes at least 4 bytes: 3 of them cannot fit in 8.
        {"CountedArray", Ints({3, 0, 0}), 1},
        {"CountedArray", Ints({1000000, 0, 0}), 2},
        {"CountedArray", Ints({-1, 0, 0}), 2},
        // Elements without fields count as one byte each.
        {"EmptyElements", Ints({20}), 1},
    };
    for (const Case& test : cases)
    {
        // A new log for every case keeps the messages of one case out of the next one's count.
        ScriptLog log;
        MonoObject* object = NewScriptObject(test.className);
        // The object's data end before the file's.
        std::vector<UInt8> file = Concat({test.bytes, std::vector<UInt8>(64)});
        // The 64 extra bytes set the two bounds apart. Three elements need 12 bytes: the object
        // has 8 left but the file has 72, so only the object's end is reported. A count of 20 with
        // one byte each exceeds the 0 bytes left in the object but still fits in the file's 64.
        ReadScriptFields(object, file, 0, test.bytes.size());
        EXPECT_EQ(CountLogged(log, "Position out of bounds"), test.messages) << test.className;
        MonoArray* array = GetValue<MonoArray*>(object, "items");
        // A refused count leaves an empty array, not null and not one partly filled.
        ASSERT_NE(array, nullptr) << test.className;
        EXPECT_EQ(GetScriptingArrayLength(array), 0) << test.className;
    }
}

TEST_F(ScriptFieldSerializationTest, TypeTreeOfEveryFieldKind)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ScriptBehaviour source = MakeScriptBehaviour("AllFields");
    MonoObject* instance = source.behaviour->GetInstance();
    TypeTree tree;
    DescribeScriptFields(instance, tree);

    struct Case
    {
        const char* path;
        const char* type;
        int metaFlags;
        int byteSize;
    };
    // A size of -1 marks a node whose length depends on its content, such as a string, an array or
    // a class holding either. The type name alone is not unique: color and color32 are both
    // ColorRGBA, told apart by 16 against 4 bytes and by their children. An array of nested
    // objects is named after its element class instead of "vector", and its elements are "Generic
    // Mono".
    const Case cases[] = {
        {"flag", "UInt8", 0x900, 1},
        {"small", "UInt8", 0x900, 1},
        {"number", "int", 0x800, 4},
        {"ratio", "float", 0x800, 4},
        {"precise", "double", 0x800, 8},
        {"text", "string", 0x800, -1},
        {"v3", "Vector3f", 0x800, 12},
        {"v2", "Vector2f", 0x800, 8},
        {"v4", "Vector4f", 0x800, 16},
        {"rect", "Rectf", 0x800, 16},
        {"rotation", "Quaternionf", 0x800, 16},
        {"matrix", "Matrix4x4f", 0x800, 64},
        {"bounds", "AABB", 0x800, 24},
        {"bounds.m_Extent", "Vector3f", 0x800, 12},
        {"color", "ColorRGBA", 0x800, 16},
        {"color.a", "float", 0x800, 4},
        {"color32", "ColorRGBA", 0x800, 4},
        {"color32.rgba", "UInt32", 0x800, 4},
        {"mask", "BitField", 0x800, 4},
        {"byteEnum", "UInt8", 0x800, 1},
        {"intEnum", "int", 0x800, 4},
        {"nested", "InnerDerived", 0x800, -1},
        {"nested.number", "int", 0x800, 4},
        {"nested.extra", "float", 0x800, 4},
        {"asset", "PPtr<TextAsset>", 0x800, 8},
        {"asset.m_FileID", "SInt32", 0x801, 4},
        {"other", "PPtr<AllFields>", 0x800, 8},
        {"ints", "vector", 0x800, -1},
        {"ints.Array.data", "int", 0x800, 4},
        {"bytes.Array.data", "UInt8", 0x800, 1},
        {"bools", "vector", 0x900, -1},
        {"strings.Array.data", "string", 0x800, -1},
        {"matrices.Array.data", "Matrix4x4f", 0x800, 64},
        {"colors32.Array.data", "ColorRGBA", 0x800, 4},
        {"masks.Array.data", "BitField", 0x800, 4},
        {"byteEnums.Array.data", "UInt8", 0x800, 1},
        {"intEnums.Array.data", "int", 0x800, 4},
        {"assets.Array.data", "PPtr<TextAsset>", 0x800, 8},
        {"inners", "Inner", 0x800, -1},
        {"inners.Array.data", "Generic Mono", 0x800, -1},
        {"inners.Array.data.number", "int", 0x800, 4},
        {"floatList.Array.data", "float", 0x800, 4},
        {"stringList.Array.data", "string", 0x800, -1},
        {"innerList", "Inner", 0x800, -1},
        {"assetList.Array.data", "PPtr<TextAsset>", 0x800, 8},
    };
    for (const Case& test : cases)
    {
        const TypeTree* node = Child(tree, test.path);
        // Child has already recorded the failure, so the remaining rows still get checked.
        if (node == nullptr)
            continue;
        EXPECT_EQ(node->m_Type, test.type) << test.path;
        // Only the low twelve bits are compared, so the table need not list any higher flags.
        // Alignment is asked about separately after the loop.
        EXPECT_EQ(node->m_MetaFlag & 0xFFF, test.metaFlags) << test.path;
        EXPECT_EQ(node->m_ByteSize, test.byteSize) << test.path;
        EXPECT_EQ(node->m_MetaFlag & 0x40, 0) << test.path;
    }
    // Bytes and bools are followed by alignment.
    EXPECT_NE(Child(tree, "flag")->m_MetaFlag & kAlignBytesFlag, 0);
    EXPECT_NE(Child(tree, "bytes")->m_MetaFlag & kAlignBytesFlag, 0);
    EXPECT_NE(Child(tree, "bools")->m_MetaFlag & kAlignBytesFlag, 0);
    // The nested class's base fields come first.
    EXPECT_EQ(Shape(*Child(tree, "nested")),
              "nested:InnerDerived(number:int text:string(Array:Array(size:SInt32 data:char ) ) extra:float )");
}

TEST_F(ScriptFieldSerializationTest, TypeTreeCreatesNullNestedObjectsAndLists)
{
    MonoObject* object = NewScriptObject("NullNested");
    // Confirms that the nested fields start out unfilled. Otherwise the same question after the
    // description would prove nothing.
    ASSERT_FALSE(UnboxBoolean(CallStatic("NullNestedCheck", "Filled", {object})));
    TypeTree tree;
    DescribeScriptFields(object, tree);
    EXPECT_TRUE(UnboxBoolean(CallStatic("NullNestedCheck", "Filled", {object})));
    // An array stays null: its element class is described from its type.
    EXPECT_EQ(GetValue<MonoArray*>(object, "inners"), nullptr);
    EXPECT_EQ(Child(tree, "inners.Array.data.text")->m_Type, "string");
}

TEST_F(ScriptFieldSerializationTest, ReferencesWriteReadAndRemap)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ObjectHandle<TextAsset> replacement = ProduceForTest<TextAsset>();
    ScriptBehaviour holder = MakeScriptBehaviour("References");
    ScriptBehaviour script = MakeScriptBehaviour("AllFields");
    MonoObject* instance = holder.behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    SetObject(instance, "asset", ScriptingObjectOf(asset.get()));
    SetObject(instance, "script", script.behaviour->GetInstance());
    // Of the two elements only the first is set, so the array covers a live reference and a null
    // one.
    MonoArray* behaviours = mono_array_new(mono_domain_get(), ScriptClass("References"), 2);
    mono_array_setref(behaviours, 0, instance);
    SetObject(instance, "behaviours", behaviours);

    const InstanceID assetID = asset->GetInstanceID();
    const InstanceID scriptID = script.behaviour->GetInstanceID();
    const InstanceID holderID = holder.behaviour->GetInstanceID();
    // Each reference is an instance ID followed by 0. The order is asset, script, the count 2, the
    // two array elements and the last field, which is null, for 11 ints in all.
    const std::vector<UInt8> written = WriteScriptFields(instance);
    // Null writes instance ID 0.
    EXPECT_EQ(written, Ints({assetID, 0, scriptID, 0, 2, holderID, 0, 0, 0, 0, 0}));

    // The remap walk sees every reference with 0x800 and stores the answers.
    RecordingFunctor functor;
    // Only the asset gets a replacement. The other IDs are answered with themselves, so their
    // fields keep their objects.
    functor.remap[assetID] = replacement->GetInstanceID();
    // The last argument decides whether the answers are stored in the fields. With false the
    // references would only be looked at.
    PPtrRemapTransfer remap(&functor, 0, true);
    TransferScriptInstance(remap, instance, mono_object_get_class(instance));
    // Asset, script, two array elements and the last field: null references are passed to the
    // functor too.
    ASSERT_EQ(functor.seen.size(), 5U);
    for (const auto& [id, metaFlags] : functor.seen)
        EXPECT_EQ(metaFlags, 0x800) << id;
    EXPECT_EQ(ScriptingObjectGetInstanceID(GetValue<MonoObject*>(instance, "asset")), replacement->GetInstanceID());

    // A reference to an object of another class than the field's reads as
    // null; a field of the base class takes any object.
    ScriptBehaviour fresh = MakeScriptBehaviour("References");
    MonoObject* copy = fresh.behaviour->GetInstance();
    // The IDs are swapped on purpose: the asset field gets a script behaviour, while the script
    // field and the single array element get a text asset. The last field, open to any object,
    // gets the script behaviour.
    ReadScriptFields(copy, Ints({scriptID, 0, assetID, 0, 1, assetID, 0, scriptID, 0}));
    EXPECT_EQ(GetValue<MonoObject*>(copy, "asset"), nullptr);
    EXPECT_EQ(GetValue<MonoObject*>(copy, "script"), nullptr);
    MonoArray* read = GetValue<MonoArray*>(copy, "behaviours");
    // A reference of the wrong class keeps its place in the array as null, so the length still
    // equals the stored count.
    ASSERT_EQ(GetScriptingArrayLength(read), 1);
    EXPECT_EQ(mono_array_get(read, MonoObject*, 0), nullptr);
    EXPECT_EQ(GetValue<MonoObject*>(copy, "anything"), script.behaviour->GetInstance());
}

TEST_F(ScriptFieldSerializationTest, ReferenceTypeNames)
{
    TypeTree tree;
    ScriptBehaviour holder = MakeScriptBehaviour("References");
    DescribeScriptFields(holder.behaviour->GetInstance(), tree);
    EXPECT_EQ(Child(tree, "script")->m_Type, "PPtr<AllFields>");
    EXPECT_EQ(Child(tree, "anything")->m_Type, "PPtr<Object>");
    // An array of script behaviours is an array of references.
    EXPECT_EQ(Shape(*Child(tree, "behaviours")),
              "behaviours:vector(Array:Array(size:SInt32 data:PPtr<References>(m_FileID:SInt32 m_PathID:SInt32 ) ) )");
    EXPECT_EQ(BuildScriptPPtrTypeName(nullptr), "PPtr<$>");
    // Names beyond what a fixed buffer held are kept whole.
    EXPECT_EQ(BuildScriptPPtrTypeName(ScriptClass("AllFields")), "PPtr<AllFields>");
}

TEST_F(ScriptFieldSerializationTest, StyleAppliesOnceAfterReadAndWritingRemap)
{
    ScriptingClassTable& table = const_cast<ScriptingClassTable&>(GetScriptingClassTable());
    // The class table is shared by the whole process, so the entry is saved here and put back on
    // the last line. The checks in between are EXPECTs, which do not leave the function, so a
    // failed one cannot skip the restore.
    void* saved = table.entries[kScriptingGUIStyle];
    table.entries[kScriptingGUIStyle] = ScriptClass("StyleProbe");
    MonoObject* object = NewScriptObject("Styled");
    // The count lives in a static of the managed class and keeps growing, so the checks compare it
    // with the value from before the walks.
    auto applied = [] { return IntResult(CallStatic("Styled", "Applied", {})); };
    const int before = applied();
    const std::vector<UInt8> written = WriteScriptFields(object);
    EXPECT_EQ(written, Ints({3}));
    // Writing must leave the style alone. Only a walk that may have changed the object's fields
    // applies it.
    EXPECT_EQ(applied(), before);
    ReadScriptFields(object, written);
    EXPECT_EQ(applied(), before + 1);
    // The object's data are a single int with no reference among them, so the walk can do without
    // a functor. This remap does not store anything, so it does not count as a change.
    PPtrRemapTransfer looking(nullptr, 0, false);
    TransferScriptInstance(looking, object, mono_object_get_class(object));
    EXPECT_EQ(applied(), before + 1);
    PPtrRemapTransfer writing(nullptr, 0, true);
    TransferScriptInstance(writing, object, mono_object_get_class(object));
    // The writing remap applies the style once more: one for the read and one for this walk make
    // two.
    EXPECT_EQ(applied(), before + 2);
    table.entries[kScriptingGUIStyle] = saved;
}

TEST_F(ScriptFieldSerializationTest, ClonedBehaviourCarriesValuesAndRemappedReferences)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ScriptBehaviour holder = MakeScriptBehaviour("References");
    MonoObject* instance = holder.behaviour->GetInstance();
    SetObject(instance, "asset", ScriptingObjectOf(asset.get()));
    MonoArray* behaviours = mono_array_new(mono_domain_get(), ScriptClass("References"), 1);
    // The behaviour refers to itself, which makes it possible to see whether references inside the
    // cloned object are moved to the clone.
    mono_array_setref(behaviours, 0, instance);
    SetObject(instance, "behaviours", behaviours);

    ObjectHandle<MonoBehaviour> clone(static_cast<MonoBehaviour*>(CloneSingle(*holder.behaviour)));
    ASSERT_NE(clone, nullptr);
    MonoObject* cloned = clone->GetInstance();
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(cloned, instance);
    // The asset is not part of what was cloned, so its reference still names the original object.
    EXPECT_EQ(GetValue<MonoObject*>(cloned, "asset"), ScriptingObjectOf(asset.get()));
    // The self reference inside the clone names the clone.
    MonoArray* read = GetValue<MonoArray*>(cloned, "behaviours");
    ASSERT_EQ(GetScriptingArrayLength(read), 1);
    EXPECT_EQ(mono_array_get(read, MonoObject*, 0), cloned);
}

TEST_F(ScriptFieldSerializationTest, CopySerializedCopiesEveryField)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ScriptBehaviour source = MakeScriptBehaviour("AllFields");
    MonoObject* instance = source.behaviour->GetInstance();
    CallStatic("AllFields", "Fill", {instance, ScriptingObjectOf(asset.get()), instance});
    // Made without a call to Fill, so the filled values described below can only have come from
    // the copy.
    ScriptBehaviour target = MakeScriptBehaviour("AllFields");
    // Copies into a behaviour that already has its own managed instance, whereas CloneSingle makes
    // the object as well.
    CopySerialized(*source.behaviour, *target.behaviour);
    EXPECT_EQ(Describe(target.behaviour->GetInstance()), Describe(instance));
}

TEST_F(ScriptFieldSerializationTest, BehaviourWithoutInstanceWritesOnlyItsOwnFields)
{
    ObjectHandle<MonoScript> script = MakeTestScript("NoSuchScriptClass");
    ObjectHandle<MonoBehaviour> behaviour = MakeBehaviour(*script);
    // The script names a class that cannot be found, so the behaviour exists without a managed
    // object and has no script fields to write.
    ASSERT_EQ(behaviour->GetInstance(), nullptr);
    ScriptBehaviour bound = MakeScriptBehaviour("BoolThenInt");
    dynamic_array<UInt8> without(kMemSerializationTemp);
    // This size is the baseline for the two writes below. Comparing differences keeps the test
    // independent of how many bytes the behaviour's own fields take.
    WriteObjectToBuffer(*behaviour, without, 0);
    dynamic_array<UInt8> with(kMemSerializationTemp);
    WriteObjectToBuffer(*bound.behaviour, with, 0);
    // BoolThenInt is no behaviour class: it has no instance either.
    EXPECT_EQ(with.size(), without.size());
    // This class does yield an instance, so its fields follow the behaviour's own. Left unfilled,
    // they add 28 bytes: three null references of 8 bytes and the 4-byte count of an empty array.
    ScriptBehaviour selection = MakeScriptBehaviour("References");
    dynamic_array<UInt8> withFields(kMemSerializationTemp);
    WriteObjectToBuffer(*selection.behaviour, withFields, 0);
    // Two references, an empty array and one more reference.
    EXPECT_EQ(withFields.size(), without.size() + 8 + 8 + 4 + 8);
}
} // namespace
