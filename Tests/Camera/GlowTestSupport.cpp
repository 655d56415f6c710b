/*
 * Sets up the shaders and camera that halo and flare tests need and copies the recorded vertices
 * out. The two shader IDs are registered once per process, while the shader objects are made anew
 * under those IDs for each test and destroyed after it. SetUp also makes its camera the current
 * one, and TearDown clears that before the base fixture ends.
 */
#include "Tests/Camera/GlowTestSupport.h"

#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

namespace
{
struct BuiltinShaderIDs
{
    InstanceID flare = 0;
    InstanceID halo = 0;
};

// The two names enter the process-wide table once, in name order (the table
// is searched as sorted), under a persistent manager that only hands out
// their IDs.
const BuiltinShaderIDs& RegisterBuiltinGlowShaders()
{
    static BuiltinShaderIDs ids = []
    {
        PathNamePersistentManager persistentManager(0, 2);
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        BuiltinShaderIDs registered;
        registered.flare = resources.RegisterShader(102, "Internal-Flare.shader");
        registered.halo = resources.RegisterShader(105, "Internal-Halo.shader");
        return registered;
    }();
    return ids;
}

Shader* MakeBuiltinShader(InstanceID instanceID, int localID)
{
    // The object takes the registered ID rather than a new one, so a built-in lookup by that ID
    // finds this shader.
    Shader* shader =
        static_cast<Shader*>(Object::Produce(kClassIDShader, instanceID, kMemBaseObject, kCreateObjectDefault));
    // A function that returns a value cannot use ASSERT_NE, hence the non-fatal check followed by
    // a plain test for null.
    EXPECT_NE(shader, nullptr);
    if (shader != nullptr)
    {
        EXPECT_TRUE(shader->SetScript(DefaultResourceShaderText(localID))) << "local ID " << localID;
    }
    return shader;
}
} // namespace

std::string DefaultResourceShaderText(int localID)
{
    std::ifstream file(DefaultDataSourceFolder() + "/orvex default resources.json");
    // Only a missing object gives the empty string; a file that cannot be read makes parse throw.
    const nlohmann::json data = nlohmann::json::parse(file);
    for (const nlohmann::json& object : data.at("objects"))
    {
        if (object.at("id") == localID && object.at("class") == "Shader")
            return object.at("fields").at("m_Script").get<std::string>();
    }
    return std::string();
}

void GlowTest::SetUp()
{
    CameraRenderTest::SetUp();
    const BuiltinShaderIDs& ids = RegisterBuiltinGlowShaders();
    m_HaloShader = MakeBuiltinShader(ids.halo, 105);
    m_FlareShader = MakeBuiltinShader(ids.flare, 102);
    m_Camera = MakeCamera("Eye");
    m_Manager->SetCurrentCamera(m_Camera);
}

void GlowTest::TearDown()
{
    m_Manager->SetCurrentCamera(nullptr);
    // The process-wide materials go with the shaders they were made from.
    if (Orvex::Material* material = HaloManager::GetHaloMaterial())
        DestroySingleObject(material);
    if (Orvex::Material* material = FlareManager::GetFlareMaterial())
        DestroySingleObject(material);
    // The shaders go after the materials, which were made from them.
    DestroySingleObject(m_HaloShader);
    DestroySingleObject(m_FlareShader);
    CameraRenderTest::TearDown();
}

std::vector<GlowVertex> GlowTest::ChunkVertices()
{
    const RecordingDynamicVBO& chunks = Chunks();
    // The copy below takes the chunk as an array of GlowVertex, which holds only at a stride of 24
    // bytes: 12 for the position, 4 for the colour, 8 for the coordinates.
    EXPECT_EQ(chunks.GetChunkStride(), sizeof(GlowVertex));
    std::vector<GlowVertex> vertices(chunks.GetChunkVertexCount());
    if (!vertices.empty())
        std::memcpy(static_cast<void*>(vertices.data()), chunks.GetVertices().data(),
                    vertices.size() * sizeof(GlowVertex));
    return vertices;
}
