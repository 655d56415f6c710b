// The renderer, material, render settings, render texture, screen and
// texture bindings called from C# in a running player, against the native
// objects they drive.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using Orvex::Material;

// Arguments follow Mono's invoke convention: a value type is passed by its address, and an object
// or string as the reference itself. The list must match the method's parameters in order and
// number, since the bare pointer carries no count.
MonoObject* CheckRendering(const char* method, std::vector<void*> arguments = {})
{
    return CallStaticMethodByName(BindingClass("RenderingChecks"), method, arguments.data());
}

std::string RenderingText(const char* method, std::vector<void*> arguments = {})
{
    return StringOf(CheckRendering(method, std::move(arguments)));
}

MonoString* ScriptString(const std::string& utf8)
{
    return mono_string_new(mono_domain_get(), utf8.c_str());
}

Renderer& AddMeshRenderer(Orvex::GameObject& gameObject)
{
    std::string error;
    auto* renderer = static_cast<Renderer*>(AddComponent(gameObject, kClassIDMeshRenderer, nullptr, &error));
    EXPECT_EQ(error, "");
    return *renderer;
}

// Each call makes a separate material on the same default shader, so a second one can serve as the
// native reference for what a script did to the first.
Material& NewDefaultMaterial()
{
    return *Material::CreateMaterial(Shader::GetDefault(), 0);
}

// Writes a missing object as "null", the same word the scripts use in their results, so both sides
// compare as text.
std::string ObjectIDText(const Object* object)
{
    return object != nullptr ? std::to_string(object->GetInstanceID()) : "null";
}

// Reads the native property sheet directly, so a check does not depend on the C# getters under
// test.
float SheetFloat(Material& material, const char* name)
{
    return material.GetProperties().GetFloatValue(FastPropertyName(name));
}

Vector4f SheetVector(Material& material, const char* name)
{
    return material.GetProperties().GetVectorValue(FastPropertyName(name));
}

// Passing no output list asks just for the number of objects found. It is compared before and
// after a refused creation.
int LiveTextureCount()
{
    return Object::FindAllDerivedObjects(kClassIDTexture2D, nullptr, false);
}

// Reading a renderer's materials from a script swaps the shared ones in its slots for copies. The
// test checks the slots natively afterwards, then covers a single material, a null and a destroyed
// one.
TEST(RenderingBindingTest, RendererMaterialsInstantiateEverySlotOnceAndSharedReadsTheSlots)
{
    RunInScriptPlayer(
        []
        {
            Renderer& renderer = AddMeshRenderer(MakeGameObject("Two"));
            Material& first = NewDefaultMaterial();
            Material& second = NewDefaultMaterial();
            renderer.SetMaterialCount(2);
            renderer.SetMaterial(&first, 0);
            renderer.SetMaterial(&second, 1);

            // The script has to run before the slots are read below, because its call is what puts
            // the copies there.
            const std::string result = RenderingText("Materials", {ScriptingObjectOf(&renderer)});
            const std::string copies =
                ObjectIDText(renderer.GetMaterial(0)) + " " + ObjectIDText(renderer.GetMaterial(1));
            // IDs that differ from the originals show that both slots were replaced, not just the
            // first.
            EXPECT_NE(renderer.GetMaterial(0).GetInstanceID(), first.GetInstanceID());
            EXPECT_NE(renderer.GetMaterial(1).GetInstanceID(), second.GetInstanceID());
            // Both calls give the copies the renderer now draws with.
            EXPECT_EQ(result, copies + "|" + copies + "|" + copies);

            // A renderer's own material is a named copy of its shared one.
            Renderer& single = AddMeshRenderer(MakeGameObject("Single"));
            Material& shared = NewDefaultMaterial();
            // The copy's name is built from this one, which gives the "Plain (Instance)" expected
            // below.
            shared.SetName("Plain");
            single.SetMaterialCount(1);
            single.SetMaterial(&shared, 0);
            const std::string own = RenderingText("OwnMaterial", {ScriptingObjectOf(&single)});
            const std::string copy = ObjectIDText(single.GetMaterial(0));
            EXPECT_NE(single.GetMaterial(0).GetInstanceID(), shared.GetInstanceID());
            EXPECT_EQ(own, copy + "|" + copy + "|Plain (Instance)");

            // Null on a renderer without materials gives one empty slot; a
            // destroyed material keeps its ID in the slot.
            Renderer& empty = AddMeshRenderer(MakeGameObject("Empty"));
            // The renderer starts with no slots. Assigning null still makes the count 1, with
            // instance ID 0 in the slot.
            EXPECT_EQ(RenderingText("Assign", {ScriptingObjectOf(&empty), nullptr}), "ok");
            ASSERT_EQ(empty.GetMaterialCount(), 1);
            EXPECT_EQ(empty.GetMaterial(0).GetInstanceID(), 0);
            Material& doomed = NewDefaultMaterial();
            // The wrapper and the ID are taken while the material is alive, since the reference
            // dangles after the destruction.
            MonoObject* doomedWrapper = ScriptingObjectOf(&doomed);
            const InstanceID doomedID = doomed.GetInstanceID();
            DestroyObjectImmediate(&doomed, false);
            EXPECT_EQ(RenderingText("Assign", {ScriptingObjectOf(&empty), doomedWrapper}), "ok");
            // The slot stores an instance ID, not a pointer. The ID of the dead material can still
            // be read, while resolving it to an object gives null.
            EXPECT_EQ(empty.GetMaterial(0).GetInstanceID(), doomedID);
            EXPECT_EQ(static_cast<Material*>(empty.GetMaterial(0)), nullptr);
            // The shared reads resolve nothing stale for the dead slot.
            EXPECT_EQ(RenderingText("Shared", {ScriptingObjectOf(&empty)}), "null|null");
        });
}

TEST(RenderingBindingTest, EnabledMovesTheRendererOutOfTheSceneAndBack)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject* cube = CreatePrimitive(kPrimitiveCube);
            ASSERT_NE(cube, nullptr);
            // The lookup uses the base class ID, so it finds the cube's renderer whatever its
            // concrete type.
            auto* renderer = static_cast<Renderer*>(cube->FindComponent(kClassIDRenderer));
            bool off = false;
            EXPECT_EQ(RenderingText("SetEnabled", {ScriptingObjectOf(renderer), &off}), "False|False");
            EXPECT_FALSE(renderer->GetEnabled());
            EXPECT_FALSE(renderer->IsVisibleInScene());
            bool on = true;
            // Only the first five characters, "True|", are compared, so the second value may be
            // either one after the renderer is enabled again.
            EXPECT_EQ(RenderingText("SetEnabled", {ScriptingObjectOf(renderer), &on}).substr(0, 5), "True|");
            EXPECT_TRUE(renderer->GetEnabled());
        });
}

TEST(RenderingBindingTest, PropertyNamesOfEveryFormReachTheNativeProperties)
{
    RunInScriptPlayer(
        []
        {
            struct Case
            {
                std::string name;
                float value;
            };
            // The names cover a short ASCII one, one of 300 characters and one with multi-byte
            // UTF-8 characters. Each is turned into a managed string and back on its way to the
            // native property.
            const std::vector<Case> cases = {
                {"_Shininess", 0.25F},
                {std::string(300, 'p'), 0.5F},
                {"_Gl\xC3\xA4nzend\xE2\x82\xAC", 0.75F},
            };
            Material& material = NewDefaultMaterial();
            MonoObject* wrapper = ScriptingObjectOf(&material);
            for (const Case& c : cases)
            {
                // The case is const, and an argument needs a non-const address, so the value is
                // copied first.
                float value = c.value;
                CheckRendering("SetFloat", {wrapper, ScriptString(c.name), &value});
                // The same name and value are set natively on a second material. If the binding
                // garbled the name, the value would land under another property and the two sheets
                // would differ.
                Material& native = NewDefaultMaterial();
                native.SetFloat(FastPropertyName(c.name.c_str()), c.value);
                EXPECT_EQ(SheetFloat(material, c.name.c_str()), SheetFloat(native, c.name.c_str())) << c.name;
                EXPECT_EQ(SheetFloat(material, c.name.c_str()), c.value) << c.name;

                float rgba[4] = {c.value, 0.5F, 0.125F, 1.0F};
                CheckRendering("SetColor", {wrapper, ScriptString(c.name), &rgba[0], &rgba[1], &rgba[2], &rgba[3]});
                native.SetColor(FastPropertyName(c.name.c_str()), ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]));
                // Colours are compared with the native write and not with the input numbers, so
                // any conversion inside SetColor affects both sides alike.
                const Vector4f got = SheetVector(material, c.name.c_str());
                const Vector4f want = SheetVector(native, c.name.c_str());
                EXPECT_EQ(got.x, want.x) << c.name;
                EXPECT_EQ(got.w, want.w) << c.name;
            }
            // A null name addresses nothing.
            Material& untouched = NewDefaultMaterial();
            // The value is read first because the shader's default is not assumed. The script's 9
            // must not replace it.
            const float before = SheetFloat(untouched, "_Shininess");
            float value = 9.0F;
            CheckRendering("SetFloat", {ScriptingObjectOf(&untouched), nullptr, &value});
            EXPECT_EQ(SheetFloat(untouched, "_Shininess"), before);

            // The main colour and the main texture's offset.
            float main[4] = {0.5F, 0.25F, 0.75F, 1.0F};
            CheckRendering("SetMainColor", {wrapper, &main[0], &main[1], &main[2], &main[3]});
            Material& native = NewDefaultMaterial();
            native.SetColor(FastPropertyName("_Color"), ColorRGBAf(main[0], main[1], main[2], main[3]));
            // The script names no property here, so this shows that the main colour is the one
            // stored under "_Color".
            EXPECT_EQ(SheetVector(material, "_Color").y, SheetVector(native, "_Color").y);
            float x = 0.25F, y = -0.5F;
            // 0.25 and -0.5 are exact in binary, so both the text and the float comparisons can be
            // strict.
            EXPECT_EQ(RenderingText("MainTextureOffset", {wrapper, &x, &y}), "0.25,-0.5|0.25,-0.5");
            const Vector2f offset = material.GetTextureOffset(FastPropertyName("_MainTex"));
            EXPECT_EQ(offset.x, 0.25F);
            EXPECT_EQ(offset.y, -0.5F);

            // The scale reaches the saved texture environment of that name.
            material.GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")];
            float sx = 2.0F, sy = 3.0F;
            CheckRendering("SetTextureScale", {wrapper, ScriptString("_MainTex"), &sx, &sy});
            const auto& texEnvs = material.GetSavedProperties().m_TexEnvs;
            const auto found = texEnvs.find(FastPropertyName("_MainTex"));
            // Stops here if the entry is gone, as the iterator is dereferenced next.
            ASSERT_NE(found, texEnvs.end());
            EXPECT_EQ(found->second.m_Scale.x, 2.0F);
            EXPECT_EQ(found->second.m_Scale.y, 3.0F);
        });
}

// The endpoints are 0 and 1, so the expected result equals t after clamping: -1 gives 0, 0.5 stays
// 0.5 and 2 gives 1.
TEST(RenderingBindingTest, LerpClampsTAndRaisesForANullOrDeadArgument)
{
    RunInScriptPlayer(
        []
        {
            Material& start = NewDefaultMaterial();
            Material& end = NewDefaultMaterial();
            start.SetFloat(FastPropertyName("_Shininess"), 0.0F);
            end.SetFloat(FastPropertyName("_Shininess"), 1.0F);
            start.SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0F, 0.0F, 0.0F, 0.0F));
            end.SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F));
            const struct
            {
                float t;
                float expected;
            } cases[] = {{-1.0F, 0.0F}, {0.5F, 0.5F}, {2.0F, 1.0F}};
            for (const auto& c : cases)
            {
                // A fresh target for each case keeps a result left by the previous one from
                // passing.
                Material& target = NewDefaultMaterial();
                float t = c.t;
                CheckRendering("Lerp",
                               {ScriptingObjectOf(&target), ScriptingObjectOf(&start), ScriptingObjectOf(&end), &t});
                EXPECT_FLOAT_EQ(SheetFloat(target, "_Shininess"), c.expected) << c.t;
                const Vector4f nativeStart = SheetVector(start, "_Color");
                const Vector4f nativeEnd = SheetVector(end, "_Color");
                // The expected alpha is interpolated between the values in the two sheets, using
                // the clamped factor. For t = 2 the factor is 1, which gives the end value.
                EXPECT_FLOAT_EQ(SheetVector(target, "_Color").w,
                                nativeStart.w + (nativeEnd.w - nativeStart.w) * c.expected)
                    << c.t;
            }
            Material& doomed = NewDefaultMaterial();
            // The wrapper must be fetched before the destruction. Afterwards it is a managed
            // object with no native material behind it.
            MonoObject* dead = ScriptingObjectOf(&doomed);
            DestroyObjectImmediate(&doomed, false);
            // The scripts report an exception as its type with the message in parentheses, so
            // empty parentheses mean an empty message.
            EXPECT_EQ(RenderingText("LerpNulls", {ScriptingObjectOf(&start), dead}),
                      "NullReferenceException()|NullReferenceException()|NullReferenceException()");
        });
}

TEST(RenderingBindingTest, RenderQueueAmbientLightSizesAndResolutionCarryTheNativeValues)
{
    RunInScriptPlayer(
        []
        {
            Material& material = NewDefaultMaterial();
            int queue = 3000;
            CheckRendering("SetRenderQueue", {ScriptingObjectOf(&material), &queue});
            // The stored word has its top bit set along with the queue number: 0x80000000 | 3000
            // is 0x80000BB8. The actual queue below comes back as plain 3000.
            EXPECT_EQ(material.GetRenderQueueWord(), 0x80000000u | 3000u);
            EXPECT_EQ(material.GetActualRenderQueue(), 3000);

            float rgba[4] = {0.5F, 0.25F, 0.125F, 1.0F};
            // These components are exact binary fractions, so they print without rounding digits.
            EXPECT_EQ(RenderingText("Ambient", {&rgba[0], &rgba[1], &rgba[2], &rgba[3]}), "0.5,0.25,0.125,1");
            EXPECT_EQ(GetRenderSettings().GetAmbientLight().g, 0.25F);

            // The object is built natively and just given a size. The script then has to read back
            // the same 320 and 200.
            auto* renderTexture = static_cast<RenderTexture*>(
                Object::Produce(kClassIDRenderTexture, 0, kMemTexture, kCreateObjectDefault));
            renderTexture->Reset();
            renderTexture->SetWidth(320);
            renderTexture->SetHeight(200);
            EXPECT_EQ(RenderingText("RenderTextureSize", {ScriptingObjectOf(renderTexture)}), "320x200");

            // Width and height come from the running screen, so the test does not depend on the
            // machine's display. The refresh rate is expected to be 60 in any case.
            const ScreenResolution screen = GetScreenManager().GetCurrentResolution();
            EXPECT_EQ(RenderingText("CurrentResolution"),
                      std::to_string(screen.width) + "x" + std::to_string(screen.height) + "@60");
        });
}

TEST(RenderingBindingTest, ScriptMadeTexturesAreFormatFiveWithMipmapsAndRefusalsLeaveNothing)
{
    RunInScriptPlayer(
        []
        {
            int w = 16, h = 8;
            MonoObject* made = CheckRendering("NewTexture", {&w, &h});
            // The cast gives null for a missing object as well as for one of another type, and the
            // assertion then stops before the texture is used.
            auto* texture = dynamic_cast<Texture2D*>(ScriptingObjectToObject(made));
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetTextureFormat(), 5);
            EXPECT_TRUE(texture->HasMipMap());
            EXPECT_EQ(texture->GetDataWidth(), 16);

            const std::string refused = "OrvexException(Failed to create texture because of invalid parameters.)";
            const struct
            {
                // Each case has one bad value: width 10001, height -1 or format 9999. The other
                // two stay at 4 and 5.
                int width, height, format;
            } cases[] = {{10001, 4, 5}, {4, -1, 5}, {4, 4, 9999}};
            for (const auto& c : cases)
            {
                // Counted anew for each case, so a texture object left behind by a refusal shows
                // up in the case that caused it.
                const int before = LiveTextureCount();
                int width = c.width, height = c.height, format = c.format;
                EXPECT_EQ(RenderingText("CreateTexture", {&width, &height, &format}), refused) << c.width;
                EXPECT_EQ(LiveTextureCount(), before) << c.width;
            }
        });
}

// Works in two directions: each call the script reports must have raised the exception, and each
// registered Renderer or Material binding must be among those calls.
TEST(RenderingBindingTest, DeadRenderersAndMaterialsRaiseAnEmptyNullReferenceFromEveryInstanceBinding)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& doomed = MakeGameObject("Doomed");
            Renderer& renderer = AddMeshRenderer(doomed);
            // Both wrappers are taken while their objects are alive, because the native references
            // cannot be used after the destruction below.
            MonoObject* deadRenderer = ScriptingObjectOf(&renderer);
            Material& material = NewDefaultMaterial();
            MonoObject* deadMaterial = ScriptingObjectOf(&material);
            Material& live = NewDefaultMaterial();
            // The renderer is not destroyed by itself but goes with its game object.
            DestroyObjectImmediate(&doomed, false);
            DestroyObjectImmediate(&material, false);

            std::set<std::string> covered;
            // Each line has the form "Class::Method=outcome", and ParseLines splits it into the
            // call and what it raised.
            for (const auto& [call, outcome] :
                 ParseLines(RenderingText("DeadCalls", {deadRenderer, deadMaterial, ScriptingObjectOf(&live)})))
            {
                EXPECT_EQ(outcome, "NullReferenceException()") << call;
                covered.insert(call);
            }
            // Guards against gaps in the script's list. A binding newly registered for either
            // class fails here until DeadCalls calls it too.
            for (const std::string& name : CollectScriptBindingNames())
                for (const char* prefix : {"OrvexEngine.Renderer::", "OrvexEngine.Material::"})
                {
                    // A match at position 0 means the name starts with the prefix, so bindings of
                    // other classes are skipped.
                    if (name.rfind(prefix, 0) == 0)
                    {
                        // Dropping 12 characters removes "OrvexEngine.", so
                        // "OrvexEngine.Renderer::X" becomes "Renderer::X", the form the script
                        // reports.
                        EXPECT_EQ(covered.count(name.substr(12)), 1U) << "not called: " << name;
                    }
                }
        });
}

} // namespace
