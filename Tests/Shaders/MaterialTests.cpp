/*
 * Tests materials on a null graphics device, from creation and setters to storing, cloning and
 * drawing. Much of it compares two stores of one material: the saved properties, which are written
 * out, and the runtime sheet, which is built from them and the shader and may be dropped and
 * rebuilt. The storage tests write a material to bytes, patch those bytes, read them into another
 * material and compare. The fixture installs a device, a script mapper and a shader for each test
 * and removes them again. The active colour space and the world-running flag are global too, so
 * tests that change them rely on a reset.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/TexEnv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Orvex::Material;
using Orvex::ProceduralMaterial;

class MaterialTest : public testing::Test
{
protected:
    // Keeps the device it displaces in m_Previous, so that TearDown can put it back. The script
    // mapper is registered before the shader is produced and its script set.
    void SetUp() override
    {
        InitializeObjectModelForTests();
        m_Previous = SetGfxDevice(&m_Device);
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        // Declares only _Color and _MainTex, so names such as _Shininess count as undeclared in
        // the tests. The Transparent tag is where the queue of 3000 in CustomQueueSurvivesRebuild
        // comes from.
        m_Shader->SetScript("Shader \"Lit\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _MainTex (\"T\", 2D) = "
                            "\"white\" {} } SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }");
    }
    // Undoes SetUp from the users down: materials go before the shader they use, and the manager
    // slot is cleared before the mapper dies, so that it does not point at a destroyed object. The
    // device comes last, since the null device is a member and ends with the fixture.
    void TearDown() override
    {
        // Some tests leave linear space active, and a failed assertion can end a test early;
        // resetting here covers both.
        SetActiveColorSpace(kGammaColorSpace);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        DestroySingleObject(m_Shader);
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Shader::Cleanup();
        SetGfxDevice(m_Previous);
    }
    // Hands the material to m_Objects, which destroys it in TearDown. A test must not destroy it
    // itself, or it would be destroyed twice.
    Material* Make()
    {
        Material* material = Material::CreateMaterial(m_Shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    // Owned by the fixture. Objects that a test keeps on the stack or destroys by hand must stay
    // out of it.
    std::vector<Object*> m_Objects;
};
} // namespace

TEST(ColorSpaceTest, GammaToLinearCurve)
{
    const struct
    {
        // 0.04045 is the end of the straight part of the sRGB curve, where the value is divided by
        // 12.92. Above 1 the expected value is a plain power: 2 to the 2.4 is 5.27803, while the
        // sRGB formula would give about 4.95.
        float in, out;
    } cases[] = {{0.0F, 0.0F}, {0.04045F, 0.04045F / 12.92F}, {0.5F, 0.21404F}, {1.0F, 1.0F}, {2.0F, 5.27803F}};
    for (const auto& c : cases)
        EXPECT_NEAR(GammaToLinearSpace(c.in), c.out, 1e-4F) << c.in;
    // This test has no fixture to reset the global space, so gamma is restored right after the
    // conversion and before the checks. Alpha is compared exactly because it is not converted.
    SetActiveColorSpace(kLinearColorSpace);
    const ColorRGBAf linear = ConvertColorToActiveSpace(ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F));
    SetActiveColorSpace(kGammaColorSpace);
    EXPECT_NEAR(linear.r, 0.214F, 1e-3F);
    EXPECT_EQ(linear.a, 0.5F);
}

TEST_F(MaterialTest, CreateMaterialTakesTheShaderDefaults)
{
    Material* material = Make();
    EXPECT_STREQ(material->GetName(), "Lit");
    const auto& saved = material->GetSavedProperties();
    ASSERT_EQ(saved.m_Colors.count(FastPropertyName("_Color")), 1u);
    // The 1 comes from the shader's default of (1,1,1,1).
    EXPECT_EQ(saved.m_Colors.at(FastPropertyName("_Color")).a, 1.0F);
    ASSERT_EQ(saved.m_TexEnvs.count(FastPropertyName("_MainTex")), 1u);
    const auto& texEnv = saved.m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_EQ(texEnv.m_Scale, Vector2f(1.0F, 1.0F));
    EXPECT_EQ(texEnv.m_Offset, Vector2f(0.0F, 0.0F));
    // The "white" default names no texture object, so the saved reference stays empty with ID 0.
    EXPECT_EQ(texEnv.m_Texture.GetInstanceID(), 0);
    // The companions of the texture are not saved as colours.
    EXPECT_EQ(saved.m_Colors.count(FastPropertyName("_MainTex_ST")), 0u);
    EXPECT_EQ(material->GetProperties().GetOwner(), material);
}

TEST_F(MaterialTest, SettersKeepSavedEntriesOnly)
{
    Material* material = Make();
    const FastPropertyName undeclared("_Undeclared");
    // An undeclared value reaches the runtime sheet but not the saved properties. Reset therefore
    // loses it: the check after it no longer finds the name.
    material->SetFloat(undeclared, 3.0F);
    EXPECT_EQ(material->GetProperties().GetFloatValue(undeclared), 3.0F);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(undeclared), 0u);
    material->Reset();
    EXPECT_FALSE(material->GetProperties().HasProperty(undeclared));

    SetActiveColorSpace(kLinearColorSpace);
    const FastPropertyName color("_Color");
    material->SetColor(color, ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F));
    // The saved colour stays as it was given, 0.5, and only the sheet holds the linear 0.214.
    // Saving the converted value would darken the colour again at each rebuild.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(color).r, 0.5F);
    EXPECT_NEAR(material->GetProperties().GetVectorValue(color).x, 0.214F, 1e-3F);
    EXPECT_EQ(material->GetProperties().GetVectorValue(color).w, 0.5F);
    // Index 3 is alpha, which skips the conversion, so both stores hold 0.25 even in linear space.
    material->SetColorIndexed(color, 3, 0.25F);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(color).a, 0.25F);
    EXPECT_EQ(material->GetProperties().GetVectorValue(color).w, 0.25F);
}

TEST_F(MaterialTest, CustomQueueSurvivesRebuild)
{
    Material* material = Make();
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    material->SetCustomRenderQueue(3100);
    // A rebuild that ignored the custom bit would take the shader's 3000 again. The queue word
    // keeps that bit beside the number, and GetActualRenderQueue returns the number without it.
    material->BuildProperties();
    EXPECT_EQ(material->GetActualRenderQueue(), 3100);
    EXPECT_EQ(material->GetRenderQueueWord(), 3100u | Material::kCustomQueueBit);
}

TEST_F(MaterialTest, InstantiationIsOncePerRenderer)
{
    Material* material = Make();
    // Only the identity of the owner matters here, so a second material can play the renderer.
    Material* renderer = Make();
    Material* first = Material::GetInstantiatedMaterial(material, renderer, true);
    m_Objects.push_back(first);
    EXPECT_NE(first, material);
    // An instance that already belongs to this renderer comes back unchanged. It was added to
    // m_Objects once above and must not be added again.
    EXPECT_EQ(Material::GetInstantiatedMaterial(first, renderer, true), first);
    EXPECT_STREQ(first->GetName(), "Lit (Instance)");
    EXPECT_EQ(first->GetProperties().GetOwner(), first);
}

TEST_F(MaterialTest, ProceduralCloneRewritesFlagsAndCopiesInputs)
{
    ProceduralMaterial source(kMemBaseObject, kCreateObjectDefault);
    const struct
    {
        // Both cases are needed. From 0xFF the clone loses 0x22 and gets 0xDD, which shows the
        // clearing; from 0 it gets 0x88, which shows the setting.
        UInt32 flags, expected;
    } cases[] = {{0xFF, 0xDD}, {0, 0x88}};
    for (const auto& c : cases)
    {
        source.m_Flags = c.flags;
        // The clone does not take over this 10: both cases expect 42. The inputs, in contrast,
        // must be equal to the source's.
        source.m_AnimationUpdateRate = 10;
        source.m_Inputs.resize(1);
        source.m_Inputs[0].alteredTexturesUID = {3, 5};
        ProceduralMaterial* clone = ProceduralMaterial::Clone(source);
        EXPECT_EQ(clone->m_Flags, c.expected);
        EXPECT_EQ(clone->m_AnimationUpdateRate, 42);
        EXPECT_EQ(clone->m_Inputs, source.m_Inputs);
        EXPECT_NE(clone->GetInstanceID(), 0);
        DestroySingleObject(clone);
    }
}

TEST_F(MaterialTest, ReleaseMaterialsDropsEverySheet)
{
    Material* material = Make();
    EXPECT_TRUE(material->HasRuntimeProperties());
    // Drops the runtime sheets, not the materials: the object is still queried afterwards and
    // destroyed in TearDown.
    Material::ReleaseAllMaterials();
    EXPECT_FALSE(material->HasRuntimeProperties());
}

namespace
{
// The virtual call picks the transfer of the actual class, so a ProceduralMaterial passed as a
// Material writes its own fields too. CompleteWriting has to end the write before the buffer is
// handed back.
dynamic_array<UInt8> WriteMaterial(Material& material)
{
    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    MemoryCacheWriter writer(buffer);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(writer, 0);
    material.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return buffer;
}
} // namespace

TEST_F(MaterialTest, StoredFormRoundTripsAndKeepsUndeclaredEntries)
{
    Material* material = Make();
    auto& saved = material->GetSavedProperties();
    saved.m_Floats[FastPropertyName("_Shininess")] = 0.5F;
    // No shader property has this name. It must survive storing in the saved properties, yet stay
    // out of the sheet built for the shader.
    saved.m_Floats[FastPropertyName("_NotDeclared")] = 7.0F;
    dynamic_array<UInt8> bytes = WriteMaterial(*material);
    Material* copy = Make();
    ReadObjectFromBuffer(*copy, bytes, 0);
    copy->AfterLoad(kAfterLoadDefault);
    const dynamic_array<UInt8> again = WriteMaterial(*copy);
    // Equal bytes cover more than single fields could: a lost entry or a changed order would show
    // up here as well.
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()));
    EXPECT_EQ(copy->GetSavedProperties().m_Floats.at(FastPropertyName("_NotDeclared")), 7.0F);
    EXPECT_FALSE(copy->GetProperties().HasProperty(FastPropertyName("_NotDeclared")));
}

namespace
{
// A texture whose UV scale the test changes, as a video or render texture
// changes its own.
class ScaledTexture : public Texture2D
{
public:
    ScaledTexture() : Texture2D(kMemBaseObject, kCreateObjectDefault) {}
    // The scale is set before the notification, so that whoever is told finds the new value.
    // Setting it alone would tell no one.
    void ChangeUVScale(float x, float y)
    {
        SetUVScale(x, y);
        NotifyUVScaleChanged();
    }
};

// Replaces the first occurrence of from (which must be there) by to.
void Patch(dynamic_array<UInt8>& bytes, const std::vector<UInt8>& from, const std::vector<UInt8>& to)
{
    // ASSERT leaves only this function, not the calling test, which goes on with unpatched bytes
    // and a recorded failure.
    auto found = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(found, bytes.end());
    // The bytes are rebuilt from three pieces, so from and to may differ in length. No stored
    // count or length is adjusted: a caller that changes the size has to include the count in the
    // patch, and the name patches keep the length equal.
    std::vector<UInt8> result(bytes.begin(), found);
    result.insert(result.end(), to.begin(), to.end());
    result.insert(result.end(), found + from.size(), bytes.end());
    bytes.assign(result.data(), result.data() + result.size());
}

// Leaves out the closing zero, so the pattern also matches at the start of a longer name.
std::vector<UInt8> Text(const char* text)
{
    return std::vector<UInt8>(text, text + std::strlen(text));
}

// Lays out each word with the lowest byte first: 3 becomes 03 00 00 00.
std::vector<UInt8> Words(std::initializer_list<UInt32> words)
{
    std::vector<UInt8> bytes;
    for (UInt32 word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(UInt8(word >> shift));
    return bytes;
}

std::vector<UInt8> Bytes(const dynamic_array<UInt8>& bytes)
{
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Every node of the tree by its path of names: "type vversion".
void Flatten(const TypeTree& node, const std::string& path, std::map<std::string, std::string>& out)
{
    // The root has the empty path and its children carry no leading slash, as in
    // "m_SavedProperties/m_TexEnvs". Siblings of one name would share a path, and the last would
    // win.
    out[path] = node.m_Type + " v" + std::to_string(node.m_Version);
    for (const TypeTree& child : node.m_Children)
        Flatten(child, path.empty() ? child.m_Name : path + "/" + child.m_Name, out);
}
} // namespace

TEST_F(MaterialTest, TypeTreeCarriesTheStoredNamesAndVersions)
{
    Material* material = Make();
    TypeTree tree;
    GenerateTypeTree(*material, tree);
    std::map<std::string, std::string> nodes;
    Flatten(tree, "", nodes);
    const std::string map = "m_SavedProperties/m_TexEnvs/Array/data/";
    const struct
    {
        std::string path, typeAndVersion;
    } cases[] = {
        {"", "Material v3"},
        {"m_Name", "string v1"},
        {"m_Shader", "PPtr<Shader> v1"},
        {"m_SavedProperties", "OrvexPropertySheet v2"},
        {"m_SavedProperties/m_TexEnvs/Array", "Array v1"},
        {map, "pair v1"},
        {map + "first", "FastPropertyName v1"},
        {map + "first/name", "string v1"},
        {map + "second", "OrvexTexEnv v1"},
        {map + "second/m_Texture", "PPtr<Texture> v1"},
        {map + "second/m_Scale", "Vector2f v1"},
        {map + "second/m_Offset", "Vector2f v1"},
        {"m_SavedProperties/m_Floats/Array/data/second", "float v1"},
        {"m_SavedProperties/m_Colors/Array/data/second", "ColorRGBA v1"},
    };
    for (const auto& c : cases)
    {
        // The entry for the pair itself reuses map, which ends in a slash; node paths do not, so
        // it is cut off.
        const std::string path = c.path.ends_with('/') ? c.path.substr(0, c.path.size() - 1) : c.path;
        // Checked first because nodes[path] would insert an empty entry for a missing path.
        ASSERT_EQ(nodes.count(path), 1u) << path;
        EXPECT_EQ(nodes[path], c.typeAndVersion) << path;
    }
    // The fields in their stored order, and the texture entry without the
    // in-memory pivot and rotation.
    std::vector<std::string> top, texEnv;
    for (const TypeTree& child : tree.m_Children)
        top.push_back(child.m_Name);
    EXPECT_EQ(top, (std::vector<std::string>{"m_Name", "m_Shader", "m_SavedProperties"}));
    // Relies on m_SavedProperties being the last child, as the check above expects.
    const TypeTree& sheet = tree.m_Children.back();
    std::vector<std::string> maps;
    for (const TypeTree& child : sheet.m_Children)
        maps.push_back(child.m_Name);
    EXPECT_EQ(maps, (std::vector<std::string>{"m_TexEnvs", "m_Floats", "m_Colors"}));
    // The 7 is the length of "second/", so ".../data/second/m_Scale" leaves "m_Scale". Nested
    // nodes are collected too, which is why the check below compares only the start of each name.
    for (const auto& [path, type] : nodes)
        if (path.starts_with(map + "second/"))
            texEnv.push_back(path.substr(map.size() + 7));
    std::sort(texEnv.begin(), texEnv.end());
    for (const std::string& field : texEnv)
        EXPECT_TRUE(field.starts_with("m_Texture") || field.starts_with("m_Scale") || field.starts_with("m_Offset"))
            << field;
}

TEST_F(MaterialTest, RepeatedStoredNameKeepsTheFirstValue)
{
    // Interned in this order, so that "_DupA" is written first.
    const FastPropertyName first("_DupA"), second("_DupB");
    const struct
    {
        const char* map;
    } cases[] = {{"m_Floats"}, {"m_Colors"}, {"m_TexEnvs"}};
    for (const auto& c : cases)
    {
        // A fresh material for each map, so that the patched name occurs in that map alone.
        Material* material = Make();
        auto& saved = material->GetSavedProperties();
        const std::string map = c.map;
        if (map == "m_Floats")
        {
            saved.m_Floats[first] = 1.0F;
            saved.m_Floats[second] = 2.0F;
        }
        else if (map == "m_Colors")
        {
            saved.m_Colors[first] = ColorRGBAf(1.0F, 0.0F, 0.0F, 1.0F);
            saved.m_Colors[second] = ColorRGBAf(0.0F, 1.0F, 0.0F, 1.0F);
        }
        else
        {
            saved.m_TexEnvs[first].m_Scale = Vector2f(1.0F, 1.0F);
            saved.m_TexEnvs[second].m_Scale = Vector2f(2.0F, 2.0F);
        }
        // The patch below renames the second entry, so the record holds "_DupA" twice, with value
        // 1 and then 2 in the case of floats. Reading must give 1; letting the later entry
        // overwrite would give 2. Both names have five letters, so the stored length stays right.
        dynamic_array<UInt8> bytes = WriteMaterial(*material);
        Patch(bytes, Text("_DupB"), Text("_DupA"));
        Material* copy = Make();
        ReadObjectFromBuffer(*copy, bytes, 0);
        const auto& read = copy->GetSavedProperties();
        if (map == "m_Floats")
        {
            EXPECT_EQ(read.m_Floats.at(first), 1.0F);
            EXPECT_EQ(read.m_Floats.count(second), 0u);
        }
        else if (map == "m_Colors")
        {
            EXPECT_EQ(read.m_Colors.at(first).r, 1.0F);
            EXPECT_EQ(read.m_Colors.count(second), 0u);
        }
        else
        {
            EXPECT_EQ(read.m_TexEnvs.at(first).m_Scale.x, 1.0F);
            EXPECT_EQ(read.m_TexEnvs.count(second), 0u);
        }
    }
}

TEST_F(MaterialTest, ProceduralMaterialRoundTripStoresAlteredTexturesAsASet)
{
    ProceduralMaterial source(kMemBaseObject, kCreateObjectDefault);
    source.m_Width = 512;
    source.m_Height = 256;
    source.m_Flags = 0x12;
    source.m_AnimationUpdateRate = 10;
    source.m_Inputs.resize(2);
    source.m_Inputs[0].name = "Brick_Size";
    source.m_Inputs[0].group = "Shape";
    source.m_Inputs[0].value.scalar[1] = 0.5F;
    source.m_Inputs[0].alteredTexturesUID = {3, 4, 5};
    source.m_Inputs[0].enumValues = {{1, "Small"}, {2, "Large"}};
    source.m_Inputs[1].name = "Tint";
    source.m_Inputs[1].type = 3;
    source.m_Inputs[1].alteredTexturesUID = {9};
    // The set {3, 4, 5} is stored as its count and then its values: 3, 3, 4, 5. The patch leaves
    // the count at 3 and makes the values 5, 3, 5, which must be read as {3, 5}.
    dynamic_array<UInt8> bytes = WriteMaterial(source);
    // A stored set as another writer may leave it: unsorted, one value twice.
    Patch(bytes, Words({3, 3, 4, 5}), Words({3, 5, 3, 5}));

    ProceduralMaterial read(kMemBaseObject, kCreateObjectDefault);
    ReadObjectFromBuffer(read, bytes, 0);
    ASSERT_EQ(read.m_Inputs.size(), 2u);
    EXPECT_EQ(read.m_Inputs[0].alteredTexturesUID, (std::set<UInt32>{3, 5}));
    EXPECT_EQ(read.m_Inputs[0].enumValues, source.m_Inputs[0].enumValues);
    EXPECT_EQ(read.m_Inputs[1], source.m_Inputs[1]);
    EXPECT_EQ(read.m_Width, 512);
    EXPECT_EQ(read.m_Flags, 0x12u);
    EXPECT_EQ(read.m_AnimationUpdateRate, 10);

    // Writing again must change nothing but the set: the count drops to 2 and the values come out
    // sorted, so 3, 5, 3, 5 becomes 2, 3, 5. The record shrinks by four bytes, which keeps the
    // four-byte alignment of what follows.
    dynamic_array<UInt8> expected = bytes;
    Patch(expected, Words({3, 5, 3, 5}), Words({2, 3, 5}));
    EXPECT_EQ(Bytes(WriteMaterial(read)), Bytes(expected));
}

TEST_F(MaterialTest, InstantiationSources)
{
    // A null material stands for the built-in "Default-Diffuse.mat".
    PathNamePersistentManager persistentManager(0, 2);
    const InstanceID builtinID = GetBuiltinResourceManager().RegisterResource(10302, "Default-Diffuse.mat", "Material");
    ASSERT_NE(builtinID, 0);
    // Produced under the registered ID, so that looking up the built-in resource finds this
    // object.
    auto* builtin =
        static_cast<Material*>(Object::Produce(kClassIDMaterial, builtinID, kMemBaseObject, kCreateObjectDefault));
    builtin->SetName("Default-Diffuse");
    builtin->SetShader(m_Shader);
    Material* renderer = Make();

    Material* fromNull = Material::GetInstantiatedMaterial(nullptr, renderer, true);
    ASSERT_NE(fromNull, nullptr);
    EXPECT_NE(fromNull, builtin);
    EXPECT_STREQ(fromNull->GetName(), "Default-Diffuse (Instance)");
    EXPECT_EQ(fromNull->GetShader(), m_Shader);
    EXPECT_EQ(fromNull->GetOwner(), renderer->GetInstanceID());
    // Neither object is in m_Objects, so both are destroyed by hand.
    DestroySingleObject(fromNull);
    DestroySingleObject(builtin);

    // A procedural material is copied as one.
    ProceduralMaterial procedural(kMemBaseObject, kCreateObjectDefault);
    procedural.SetName("Bricks");
    procedural.m_Inputs.resize(1);
    Material* instance = Material::GetInstantiatedMaterial(&procedural, renderer, true);
    ASSERT_NE(instance, nullptr);
    m_Objects.push_back(instance);
    // The class ID is what allows the casts below; a copy made as a plain Material would have no
    // inputs to look at.
    EXPECT_EQ(instance->GetClassID(), kClassIDProceduralMaterial);
    EXPECT_STREQ(instance->GetName(), "Bricks (Instance)");
    EXPECT_EQ(static_cast<ProceduralMaterial*>(instance)->m_Inputs.size(), 1u);
    EXPECT_EQ(static_cast<ProceduralMaterial*>(instance)->m_Flags, ProceduralMaterial::kCloneSetFlags);
}

TEST_F(MaterialTest, EditModeInstantiationWarnsWithTheRenderer)
{
    const std::string warning =
        "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the "
        "scene. You most likely want to use renderer.sharedMaterial instead.";
    const struct
    {
        // Only the first case warns: the world is not running and the caller has not allowed
        // instantiation outside play. Either condition alone silences the warning.
        bool worldRunning, allowOutsidePlay, warns;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const auto& c : cases)
    {
        Material* material = Make();
        Material* renderer = Make();
        SetWorldRunningForTests(c.worldRunning);
        // A new capture for each case, so that a warning from an earlier one is not counted again.
        LogCapture log;
        m_Objects.push_back(Material::GetInstantiatedMaterial(material, renderer, c.allowOutsidePlay));
        // The flag is global, so it goes back to true right after the call, before any check.
        SetWorldRunningForTests(true);
        // Counts exact matches only, so unrelated log entries do not disturb the result. A match
        // must also carry the renderer's ID, not the material's.
        int warnings = 0;
        for (const LoggedEntry& entry : log.Entries())
            if (entry.message == warning)
            {
                ++warnings;
                EXPECT_EQ(entry.mode, int(kLogEngineWarning));
                EXPECT_EQ(entry.instanceID, renderer->GetInstanceID());
            }
        EXPECT_EQ(warnings, c.warns ? 1 : 0) << c.worldRunning << c.allowOutsidePlay;
    }
}

TEST_F(MaterialTest, MaterialWithoutShaderDrawsTheErrorShadersPass)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    m_Objects.push_back(material);
    EXPECT_EQ(material->GetShader(), Shader::GetDefault());
    ASSERT_EQ(material->GetShader()->GetShader(), Shader::GetErrorShader());
    std::vector<std::string> calls;
    // The log points at a local vector while the device belongs to the fixture, so it is detached
    // straight after SetPass. That also keeps later calls out of the comparison, which fixes both
    // the calls and their order.
    m_Device.SetCallLog(&calls);
    const ChannelBinding* binding = material->SetPass(0);
    m_Device.SetCallLog(nullptr);
    EXPECT_NE(binding, nullptr);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GfxDevice::DisableFog", "GfxDevice::SetShaders", "GfxDevice::SetFFLighting",
                                        "GfxDevice::SetColor", "GfxDevice::SetBlendState", "GfxDevice::SetDepthState",
                                        "GfxDevice::SetRasterState", "GfxDevice::SetTextureCombiners"}));
}

TEST_F(MaterialTest, SetPassBuildsTheSheetOnceAndSettersChangeItInPlace)
{
    Material* material = Make();
    ScaledTexture texture;
    material->AfterLoad(kAfterLoadDefault);
    // After loading there is no sheet yet; the first SetPass has to build it.
    EXPECT_FALSE(material->HasRuntimeProperties());
    material->SetPass(0);
    ASSERT_TRUE(material->HasRuntimeProperties());
    // Held, so that a rebuilt sheet could not take the same address.
    Glimmer::PropertySheet* sheet = &material->GetProperties();
    sheet->AddRef();
    const FastPropertyName color("_Color"), mainTex("_MainTex");
    // One call to each kind of setter, declared and undeclared names alike. Any of them that
    // dropped the sheet would make the second SetPass build another.
    material->SetFloat(FastPropertyName("_Shininess"), 0.25F);
    material->SetColor(color, ColorRGBAf(0.0F, 1.0F, 0.0F, 1.0F));
    material->SetColorIndexed(color, 0, 0.5F);
    material->SetTexture(mainTex, &texture);
    material->SetTextureScale(mainTex, 2.0F, 2.0F);
    material->SetTextureOffset(mainTex, 0.5F, 0.0F);
    material->SetTexEnvFloat(mainTex, 90.0F);
    material->SetMatrix(FastPropertyName("_Extra"), Matrix4x4f());
    material->SetPass(0);
    EXPECT_EQ(&material->GetProperties(), sheet);
    // One reference is the material's and one is the test's own. A replaced sheet would be down to
    // the test's reference.
    EXPECT_EQ(sheet->GetRefCount(), 2);
    // The colour was set to (0, 1, 0, 1) and its component 0 then to 0.5. Gamma space is active,
    // so nothing is converted.
    EXPECT_EQ(sheet->GetVectorValue(color), Vector4f(0.5F, 1.0F, 0.0F, 1.0F));
    EXPECT_EQ(sheet->FindTexEnv(mainTex)->GetOffset(), Vector2f(0.5F, 0.0F));
    sheet->Release();
}

TEST_F(MaterialTest, TextureUVScaleChangeRewritesScaleOffsetAndMarksDirty)
{
    Material* material = Make();
    ScaledTexture texture;
    const FastPropertyName mainTex("_MainTex"), scaleOffset("_MainTex_ST");
    material->SetTexture(mainTex, &texture);
    material->SetTextureScale(mainTex, 2.0F, 3.0F);
    material->SetTextureOffset(mainTex, 0.5F, 0.25F);
    EXPECT_FALSE(material->ArePropertiesDirty());
    texture.ChangeUVScale(0.5F, 0.25F);
    // The texture's UV scale multiplies the material's scale, 2 * 0.5 = 1 and 3 * 0.25 = 0.75, and
    // leaves the offset alone.
    EXPECT_EQ(material->GetProperties().GetVectorValue(scaleOffset), Vector4f(1.0F, 0.75F, 0.5F, 0.25F));
    EXPECT_TRUE(material->ArePropertiesDirty());
}

TEST_F(MaterialTest, SheetOutlivingItsMaterialTakesATextureChange)
{
    // Created without Make because the test destroys it itself, before TearDown.
    Material* material = Material::CreateMaterial(m_Shader, 0);
    ScaledTexture texture;
    const FastPropertyName mainTex("_MainTex");
    material->SetTexture(mainTex, &texture);
    Glimmer::PropertySheet* sheet = &material->GetProperties();
    // This reference keeps the sheet alive past its material. The owner must be cleared at that
    // point, or the texture change below would reach a destroyed object.
    sheet->AddRef();
    DestroySingleObject(material);
    EXPECT_EQ(sheet->GetOwner(), nullptr);
    // Reaches the sheet's environment; the destroyed material is not told.
    texture.ChangeUVScale(0.5F, 0.5F);
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_MainTex_ST")), Vector4f(0.5F, 0.5F, 0.0F, 0.0F));
    sheet->Release();
}

TEST_F(MaterialTest, LoadingThreadReadsWhileTheMainThreadInterns)
{
    Material* material = Make();
    // Counting from 100 gives each name three digits, so none is the start of another and Patch
    // finds the right one. The replacements have the same length, so the stored lengths still
    // hold.
    for (int i = 0; i < 16; ++i)
        material->GetSavedProperties().m_Floats[FastPropertyName(("_Wrt" + std::to_string(100 + i)).c_str())] =
            float(i);
    dynamic_array<UInt8> bytes = WriteMaterial(*material);
    // Names no one has interned yet: the loading thread enters them.
    for (int i = 0; i < 16; ++i)
        Patch(bytes, Text(("_Wrt" + std::to_string(100 + i)).c_str()),
              Text(("_Thr" + std::to_string(100 + i)).c_str()));

    // Written by the loading thread and read here only after join, which orders the two accesses.
    Material* loaded = nullptr;
    std::thread loader(
        [&]
        {
            loaded = static_cast<Material*>(
                Object::Produce(kClassIDMaterial, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
            ReadObjectFromBuffer(*loaded, bytes, 0);
        });
    // Interns 2000 names while the loading thread enters its 16, so that both use the name table
    // at once.
    for (int i = 0; i < 2000; ++i)
        FastPropertyName(("_Main" + std::to_string(i)).c_str());
    loader.join();
    ASSERT_NE(loaded, nullptr);
    m_Objects.push_back(loaded);
    // The last loading step runs on the main thread, after the loader has ended.
    loaded->AfterLoad(kAfterLoadDefault);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(
            loaded->GetSavedProperties().m_Floats.at(FastPropertyName(("_Thr" + std::to_string(100 + i)).c_str())),
            float(i));
    // The last name interned during the overlap must still give its own text.
    EXPECT_STREQ(FastPropertyName("_Main1999").GetName(), "_Main1999");
}
