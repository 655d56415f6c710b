/*
 * Compares the managed classes of the loaded engine assembly with the native types they mirror.
 * The tests share the runtime and the single assembly load that the binary's global environment
 * sets up before any test runs, and they read its log, class table and metadata without loading
 * anything themselves. Value types are held to exact sizes and offsets taken from the native
 * headers, the Event class only to the order of its fields, and engine-object classes to the
 * native inheritance chain.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Filters/Particles/Particle.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"
#include "Tests/Mono/EngineApi/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

namespace
{
// Byte offset of a value type's field inside its value (the runtime reports
// offsets of boxed values, after the object header).
int ValueFieldOffset(MonoClass* klass, const char* field)
{
    // With a 16-byte object header, as on a 64-bit runtime, the z of Vector3 is reported at 24 and
    // comes out as 8. A missing field gives -1, which no expected offset equals, so a renamed
    // field fails the layout test instead of passing unnoticed.
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    return found != nullptr ? int(mono_field_get_offset(found)) - int(sizeof(MonoObject)) : -1;
}

TEST(EngineAssemblyTest, LoadsWithEveryRequiredEntryFound)
{
    for (const ScriptLogEntry& entry : EngineApiLoadLog())
        EXPECT_EQ(entry.message.find("couldn't be found"), std::string::npos) << entry.message;
    const ScriptingClassTable& table = GetScriptingClassTable();
    // The loop over the log also passes when the log is empty, so these entries are checked in the
    // table itself.
    for (ScriptingClassIndex index : {kScriptingCamera, kScriptingRenderTexture, kScriptingAnimationEvent,
                                      kScriptingCacheIndex, kScriptingInternalGetKeyboardControl,
                                      kScriptingInternalSetKeyboardControl, kScriptingWaitForSeconds, kScriptingEvent})
        EXPECT_NE(table.entries[index], nullptr) << index;
}

// One managed value type with the unboxed size and the field offsets that its native counterpart
// dictates.
struct LayoutCase
{
    const char* managedName;
    std::size_t engineSize;
    // Managed field name and byte offset from the start of the value, without an object header.
    // Not every field needs a row: the size check also catches a change that makes the value grow
    // or shrink.
    std::vector<std::pair<const char*, std::size_t>> fields;
};

TEST(EngineAssemblyTest, ValueTypesHaveTheEngineLayout)
{
    // Offsets come from offsetof where a native member matches, otherwise from the element's
    // position. In the matrix, row r and column c sit at float r + 4 * c, so m01 is float 4 (byte
    // 16) and m33 is float 15 (byte 60).
    const std::vector<LayoutCase> cases = {
        {"Vector2", sizeof(Vector2f), {{"x", offsetof(Vector2f, x)}, {"y", offsetof(Vector2f, y)}}},
        {"Vector3", sizeof(Vector3f), {{"x", offsetof(Vector3f, x)}, {"z", offsetof(Vector3f, z)}}},
        {"Vector4", sizeof(Vector4f), {{"x", offsetof(Vector4f, x)}, {"w", offsetof(Vector4f, w)}}},
        {"Quaternion", sizeof(Quaternionf), {{"x", offsetof(Quaternionf, x)}, {"w", offsetof(Quaternionf, w)}}},
        {"Rect",
         sizeof(Rectf),
         {{"m_XMin", offsetof(Rectf, x)}, {"m_Width", offsetof(Rectf, width)}, {"m_Height", offsetof(Rectf, height)}}},
        {"Color", sizeof(ColorRGBAf), {{"r", offsetof(ColorRGBAf, r)}, {"a", offsetof(ColorRGBAf, a)}}},
        {"Color32", sizeof(ColorRGBA32), {{"r", 0}, {"a", 3}}},
        // Column-major: element (row 1, column 0) follows (0, 0).
        {"Matrix4x4",
         sizeof(Matrix4x4f),
         {{"m00", 0}, {"m10", sizeof(float)}, {"m01", 4 * sizeof(float)}, {"m33", 15 * sizeof(float)}}},
        {"Bounds", sizeof(AABB), {{"m_Center", 0}, {"m_Extents", sizeof(Vector3f)}}},
        {"BoneWeight",
         sizeof(BoneInfluence),
         {{"m_Weight0", offsetof(BoneInfluence, weight)},
          {"m_Weight3", offsetof(BoneInfluence, weight) + 3 * sizeof(float)},
          {"m_BoneIndex0", offsetof(BoneInfluence, boneIndex)},
          {"m_BoneIndex3", offsetof(BoneInfluence, boneIndex) + 3 * sizeof(int)}}},
        {"Keyframe",
         sizeof(Keyframe),
         {{"m_Time", offsetof(Keyframe, time)},
          {"m_Value", offsetof(Keyframe, value)},
          {"m_InTangent", offsetof(Keyframe, inSlope)},
          {"m_OutTangent", offsetof(Keyframe, outSlope)}}},
        {"Particle",
         sizeof(Particle),
         {{"m_Position", offsetof(Particle, position)},
          {"m_Velocity", offsetof(Particle, velocity)},
          {"m_Size", offsetof(Particle, size)},
          {"m_StartEnergy", offsetof(Particle, startEnergy)},
          {"m_Color", offsetof(Particle, color)}}},
        // Records whose engine types come with later work, by their fields.
        {"LayerMask", sizeof(UInt32), {{"m_Mask", 0}}},
        {"NetworkPlayer", sizeof(int), {{"m_Index", 0}}},
        {"Resolution", 3 * sizeof(int), {{"m_Width", 0}, {"m_RefreshRate", 2 * sizeof(int)}}},
        {"RayLine", 2 * sizeof(Vector3f), {{"m_Origin", 0}, {"m_Direction", sizeof(Vector3f)}}},
    };
    for (const LayoutCase& layout : cases)
    {
        MonoClass* klass = EngineClass(layout.managedName);
        // The calls below need a class, so a missing type ends the test here and the cases after
        // it are not compared.
        ASSERT_NE(klass, nullptr) << layout.managedName;
        EXPECT_TRUE(mono_class_is_valuetype(klass)) << layout.managedName;
        // This is the size of the bare value, without the header a boxed one carries; the null
        // argument declines the alignment.
        EXPECT_EQ(std::size_t(mono_class_value_size(klass, nullptr)), layout.engineSize) << layout.managedName;
        for (const auto& [field, offset] : layout.fields)
            EXPECT_EQ(ValueFieldOffset(klass, field), int(offset)) << layout.managedName << "." << field;
    }
}

TEST(EngineAssemblyTest, EventFieldsFollowTheInputEventRecordInOrder)
{
    MonoClass* event = EngineClass("Event");
    ASSERT_NE(event, nullptr);
    const char* order[] = {"m_Type",     "m_MousePosition", "m_Delta",     "m_Button",  "m_Modifiers",
                           "m_Pressure", "m_ClickCount",    "m_Character", "m_KeyCode", "m_CommandName"};
    // Any real offset exceeds -1, so the first field always passes. The offsets keep the object
    // header, which shifts all of them equally and leaves the order unchanged. The comparison is
    // strict, so two fields sharing an offset would fail.
    int previous = -1;
    for (const char* name : order)
    {
        MonoClassField* field = mono_class_get_field_from_name(event, name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_GT(int(mono_field_get_offset(field)), previous) << name;
        previous = int(mono_field_get_offset(field));
    }
}

// Every engine-object class of the assembly derives from the managed class of
// its nearest ancestor (in the engine's class table) that the assembly
// declares, so a wrapper always has the most specific class there is.
TEST(EngineAssemblyTest, EngineObjectClassesFollowTheEngineClassTable)
{
    MonoImage* image = EngineImage();
    ASSERT_NE(image, nullptr);
    MonoClass* object = EngineClass("Object");
    int checked = 0;
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 0 of the type table is the module's own pseudo-class, so the scan starts at row 1, whose
    // token is 0x02000002 because token rows count from 1.
    for (int row = 1; row < rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (row + 1));
        // Object itself is left out because it is the root the others are measured against; types
        // that do not derive from it have no native class to follow.
        if (klass == nullptr || klass == object || !mono_class_is_subclass_of(klass, object, false))
            continue;
        const std::string name = mono_class_get_name(klass);
        const ClassID classID = Object::StringToClassID(name);
        if (classID == ClassID(-1))
        {
            // Script objects (and the engine's own script object classes,
            // such as GUISkin) have no engine class of their own name.
            MonoClass* scriptObject = EngineClass("ScriptableObject");
            EXPECT_TRUE(klass == scriptObject || mono_class_is_subclass_of(klass, scriptObject, false)) << name;
            // Script object classes leave before the counter, so it counts only classes compared
            // with a native ancestor.
            continue;
        }
        // Starts at the direct native base and climbs past bases the assembly does not declare. If
        // native A derives from B and B from C, and only A and C are declared, the managed parent
        // of A must be C. The loop ends only at a declared class, so it relies on the chain
        // reaching one.
        ClassID ancestor = Object::ClassIDToBaseClassID(classID);
        while (EngineClass(Object::ClassIDToString(ancestor).c_str()) == nullptr)
            ancestor = Object::ClassIDToBaseClassID(ancestor);
        EXPECT_EQ(GetClassName(mono_class_get_parent(klass)), Object::ClassIDToString(ancestor)) << name;
        ++checked;
    }
    // Without this, a scan that filtered out every type would pass having compared nothing.
    EXPECT_GE(checked, 1);
}
} // namespace
