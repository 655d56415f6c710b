// Primitives made by a C# script in the running player (test data folder
// Primitives), headless with a 160 × 120 screen: what each shape gets from the
// built-in resources, read natively, and golden images of a cube and a sphere
// under one directional light on both devices.

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kCheckFrame = 3;

std::string gPrimitiveDocuments;
int gPrimitiveRenderer = -1;
// What the frame hook found, one line per shape; empty when it ran no check.
std::vector<std::string> gShapes;
bool gEmptySlotLeavesNoMaterial = false;

struct Shape
{
    const char* name;
    const char* mesh;
    Vector3f extent;
};
// The built-in meshes about the origin: a cube and a sphere one unit across,
// a capsule and a cylinder one across and two high, a plane ten units square
// facing up.
const Shape kShapes[] = {
    {"Sphere", "New-Sphere.fbx", Vector3f(0.5F, 0.5F, 0.5F)},
    {"Capsule", "New-Capsule.fbx", Vector3f(0.5F, 1.0F, 0.5F)},
    {"Cylinder", "New-Cylinder.fbx", Vector3f(0.5F, 1.0F, 0.5F)},
    {"Cube", "Cube.fbx", Vector3f(0.5F, 0.5F, 0.5F)},
    {"Plane", "New-Plane.fbx", Vector3f(5.0F, 0.0F, 5.0F)},
};

Orvex::Material* SharedMaterial(Orvex::GameObject& object)
{
    auto* renderer = static_cast<Renderer*>(object.FindComponent(kClassIDRenderer));
    if (renderer == nullptr || renderer->GetMaterialCount() < 1)
        return nullptr;
    return renderer->GetMaterial(0);
}

// "<name>: <mesh name> <vertices above 0> <bounds match> <material> <shader>".
std::string DescribeShape(const Shape& shape)
{
    Orvex::GameObject* object = FindGameObject(shape.name);
    if (object == nullptr)
        return std::string(shape.name) + ": missing or more than one";
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    std::string line = std::string(shape.name) + ":";
    auto* filter = static_cast<MeshFilter*>(object->FindComponent(kClassIDMeshFilter));
    Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (mesh == nullptr || mesh != resources.GetResource(kClassIDMesh, shape.mesh))
        return line + " not the built-in mesh";
    const AABB& bounds = mesh->GetLocalAABB();
    const Vector3f centre = bounds.GetCenter();
    const Vector3f extent = bounds.GetExtent();
    const bool fits = std::abs(centre.x) < 1e-4F && std::abs(centre.y) < 1e-4F && std::abs(centre.z) < 1e-4F &&
                      std::abs(extent.x - shape.extent.x) < 1e-4F && std::abs(extent.y - shape.extent.y) < 1e-4F &&
                      std::abs(extent.z - shape.extent.z) < 1e-4F;
    line += std::string(" ") + mesh->GetName() + (mesh->GetVertexCount() > 0 ? " vertices" : " empty") +
            (fits ? " fits" : " other bounds");
    Orvex::Material* material = SharedMaterial(*object);
    if (material == nullptr || material != resources.GetResource(kClassIDMaterial, "Default-Diffuse.mat"))
        return line + " not the default material";
    Shader* shader = material->GetShader();
    return line + " " + material->GetName() + " " + (shader != nullptr ? shader->GetShaderName() : "no shader");
}

void CheckAndShoot(int frame)
{
    if (frame != kCheckFrame)
        return;
    for (const Shape& shape : kShapes)
        gShapes.push_back(DescribeShape(shape));
    // The renderers' material slot emptied again: a primitive keeps its
    // renderer's one empty slot.
    PrimitiveResourceSeams& seams = GetPrimitiveResourceSeams();
    void (*filled)(Orvex::Component&, int, Object*, const char*) = seams.setMaterial;
    seams.setMaterial = nullptr;
    Orvex::GameObject* bare = CreatePrimitive(kPrimitiveCube);
    gEmptySlotLeavesNoMaterial = bare != nullptr && SharedMaterial(*bare) == nullptr;
    if (bare != nullptr)
        bare->Deactivate(Orvex::kNormalDeactivate);
    seams.setMaterial = filled;

    gPrimitiveDocuments = GetDocumentsDirectory();
    if (GfxDevice* device = GetGfxDevicePtr())
        gPrimitiveRenderer = device->GetRenderer();
    QueueScreenshot("primitives.png", 0);
}

void RunPrimitives(int renderer, const char* golden)
{
    InjectSmallPortraitScreen();
    AppController::SetFrameHook(&CheckAndShoot);
    ErrorLog log;
    const std::string output = RunDataHeadless(TestDataFolder("Primitives"), kCheckFrame + 2);
    // The collider classes are not built yet: each shape is made without its
    // collider, which is logged; nothing else is.
    int refusedColliders = 0;
    for (const char* collider : {"SphereCollider", "CapsuleCollider", "BoxCollider", "MeshCollider"})
        refusedColliders +=
            log.Count(std::string("Can't add component because the component '") + collider + "' can't be produced.");
    EXPECT_EQ(size_t(refusedColliders), log.Entries().size()) << log.Text();
    EXPECT_EQ(gPrimitiveRenderer, renderer);
    // Shapes outside the table make nothing.
    EXPECT_NE(output.find("CreatePrimitive(5) null\n"), std::string::npos) << output;
    EXPECT_NE(output.find("CreatePrimitive(-1) null\n"), std::string::npos) << output;

    const std::vector<std::string> expected = {
        "Sphere: Sphere vertices fits Default-Diffuse Diffuse",
        "Capsule: Capsule vertices fits Default-Diffuse Diffuse",
        "Cylinder: Cylinder vertices fits Default-Diffuse Diffuse",
        "Cube: Cube vertices fits Default-Diffuse Diffuse",
        "Plane: Plane vertices fits Default-Diffuse Diffuse",
    };
    EXPECT_EQ(gShapes, expected);
    EXPECT_TRUE(gEmptySlotLeavesNoMaterial);

    DecodedPNG shot;
    ASSERT_TRUE(shot.Read(gPrimitiveDocuments + "/primitives.png"));
    EXPECT_EQ(shot.image.GetWidth(), 160);
    EXPECT_EQ(shot.image.GetHeight(), 120);
    EXPECT_TRUE(GoldenImage::MatchesGolden("Player", golden, shot.image));
}

TEST(PrimitiveGoldenTest, AScriptsPrimitivesGetTheirBuiltinMeshesAndTheDefaultMaterial)
{
    RunInFreshProcess([] { RunPrimitives(kGfxRendererOpenGLES20Mobile, "Primitives"); });
}

// The default material's shader has a fixed-function subshader: the same
// shapes on the OpenGL ES 1.1 device.
TEST(PrimitiveGoldenTest, OnTheFixedFunctionDeviceThePrimitivesDrawLitToo)
{
    RunInFreshProcess(
        []
        {
            SetGles2RefusedForTests(true);
            RunPrimitives(kGfxRendererOpenGLES, "Primitives-GLES11");
        });
}
} // namespace
