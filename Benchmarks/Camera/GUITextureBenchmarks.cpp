// One GUI texture element drawn through its RenderGUIElement on the null
// device, beside the raw baseline of the same run: the same 16-vertex,
// 54-index chunk filled, released and drawn with the GUI-texture shader's
// pass applied directly. AlternatingBaseline: thread CPU time, the passes
// alternating order, the median per-iteration ratio as ratio_to_baseline.

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
// The pass binds vertex, colour and texcoord, the three things the direct chunk below writes for
// each vertex. It ignores depth and blends by alpha, and it multiplies the texture by the vertex
// colour, so the grey in the vertices acts as a tint.
const char kGUITextureShader[] =
    "Shader \"Hidden/Internal-GUITexture\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } "
    "SubShader { Pass { Lighting Off Cull Off ZTest Always ZWrite Off Blend SrcAlpha OneMinusSrcAlpha "
    "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord } "
    "SetTexture [_MainTex] { combine texture * primary } } } }";

// Everything is built before the timing loop, so the two timed passes share one device, one shader
// and one property sheet and differ only in who fills the chunk.
void BM_DrawGUITextureElement(benchmark::State& state)
{
    GfxDeviceNull device;
    // The null device is a local, so the previous one is kept and put back before this function
    // returns; otherwise the global device would point into a dead stack frame. The inner block
    // makes the fixture and the persistent manager end while the null device is still installed.
    GfxDevice* previous = SetGfxDevice(&device);
    {
        SceneTestBase fixture;
        PathNamePersistentManager persistentManager(0, 2);
        // The shader object is produced under the instance ID that the registration returned, so
        // the registered name and this object share one ID. Both steps come before the GUI-texture
        // material is asked for.
        const InstanceID shaderID = GetBuiltinResourceManager().RegisterShader(9002, "Internal-GUITexture.shader");
        Shader* shader =
            static_cast<Shader*>(Object::Produce(kClassIDShader, shaderID, kMemBaseObject, kCreateObjectDefault));
        shader->SetScript(kGUITextureShader);

        auto* texture =
            static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(32, 32, kTexFormatRGBA32, 0);
        texture->UpdateImageData();
        Orvex::GameObject* gameObject = MakeGameObject("Panel", false);
        fixture.Track(gameObject);
        // With a zero scale the transform adds no size of its own. The middle of the 320 × 480
        // camera rect is (160, 240), and the inset's (-60, -20) moves the corner to (100, 220),
        // where the direct chunk also starts its grid.
        gameObject->QueryTransform()->SetLocalPosition(Vector3f(0.5F, 0.5F, 0.0F));
        gameObject->QueryTransform()->SetLocalScale(Vector3f(0.0F, 0.0F, 1.0F));
        auto* element =
            static_cast<GUITexture*>(AddComponentUnchecked(*gameObject, kClassIDGUITexture, nullptr, nullptr));
        element->SetTexture(texture);
        element->SetPixelInset(Rectf(-60.0F, -20.0F, 120.0F, 40.0F));
        // Borders on all four sides cut the rectangle into 3 × 3 cells: 4 × 4 = 16 vertices and 9
        // × 6 = 54 indices, the counts the direct chunk asks for. Changing the borders to zero
        // would make the two passes unequal work.
        element->SetBorders(6, 6, 6, 6);
        const Rectf cameraRect(0.0F, 0.0F, 320.0F, 480.0F);
        Orvex::Material* material = GUITexture::GetGUITextureMaterial();
        const Glimmer::PropertySheet* sheet = element->GetPropertySheet();
        DynamicVBO& vbo = device.GetDynamicVBO();

        AlternatingBaseline timing;
        for (auto _ : state)
        {
            timing.Run([&] { element->RenderGUIElement(cameraRect); },
                       [&]
                       {
                           void* vertexMemory = nullptr;
                           void* indexMemory = nullptr;
                           // A refused chunk leaves nothing to write to, so the pass ends before
                           // either pointer is used.
                           if (!vbo.GetChunk(kColoredTexturedChannelMask, 16, 54, DynamicVBO::kDrawIndexedTriangles,
                                             &vertexMemory, &indexMemory))
                               return;
                           auto* vertices = static_cast<ColoredTexturedVertex*>(vertexMemory);
                           auto* indices = static_cast<UInt16*>(indexMemory);
                           // Vertices run row by row, four to a row. Vertex 6 is column 2 of row
                           // 1: position (112, 226), texture coordinate (2/3, 1/3).
                           for (int vertex = 0; vertex < 16; ++vertex)
                               vertices[vertex] = ColoredTexturedVertex{
                                   Vector3f(float(100 + 6 * (vertex % 4)), float(220 + 6 * (vertex / 4)), 0.0F),
                                   ColorRGBA32(128, 128, 128, 128), float(vertex % 4) / 3.0F, float(vertex / 4) / 3.0F};
                           int next = 0;
                           for (int cell = 0; cell < 9; ++cell)
                           {
                               // The lower-numbered corner of each cell; cells stop at column 2
                               // and row 2, so corner + 5 never passes 15. Cell 4 gives corner 5
                               // and the triangles 5, 9, 6 and 6, 9, 10.
                               const UInt16 corner = UInt16(4 * (cell / 3) + cell % 3);
                               const UInt16 pattern[6] = {corner,
                                                          UInt16(corner + 4),
                                                          UInt16(corner + 1),
                                                          UInt16(corner + 1),
                                                          UInt16(corner + 4),
                                                          UInt16(corner + 5)};
                               for (UInt16 index : pattern)
                                   indices[next++] = index;
                           }
                           // The chunk is released with the full counts it was requested with, and
                           // before the draw, since the writing must be finished by then.
                           vbo.ReleaseChunk(16, 54);
                           // No binding means the pass could not be applied, and the draw is
                           // skipped. The 54 indices make 18 triangles.
                           if (const ChannelBinding* binding = shader->ApplyPass(0, 0, sheet))
                               vbo.DrawChunk(*binding, 18);
                       });
        }
        timing.Report(state, 1, "element_ns", "direct_chunk_ns");
        // The fixture tracks only the GameObject, so the material, texture and shader are
        // destroyed by hand, still under the null device.
        DestroySingleObject(material);
        GUITexture::CleanupClass();
        DestroySingleObject(texture);
        DestroySingleObject(shader);
    }
    SetGfxDevice(previous);
}
BENCHMARK(BM_DrawGUITextureElement)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
