// One player-loop pass of the skinned-mesh update over 31 renderers (the
// most whose job records stay on the stack) on the null device, beside the
// raw baseline of the same run: DeformSkinnedMesh alone on 31 jobs with the
// same vertices, influences and matrices, into buffers of their own.
// Reported per pass: the ratio of the two times.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
// Times the engine's update over 31 renderers sharing one mesh and 16 bones, then times the
// skinning kernel on a hand-filled job that reads the same vertex data. The benchmark loop has to
// run first, because its iteration count sets how many baseline passes follow. Both spans come
// from the steady clock and end up as counters. The mesh has to outlive both measurements, since
// the baseline job points into it.
const int kRenderers = 31;
const int kBones = 16;
const int kVertices = 300;

void BM_UpdateAllSkinnedMeshes(benchmark::State& state)
{
    SkinnedMeshRenderer::RegisterClass();
    InitializeRendererTests();
    GfxDeviceNull device;
    // The null device lives in this stack frame, so the previous one is kept and put back before
    // returning. The inner scope closes first, so the fixture is torn down while the null device
    // is still current.
    GfxDevice* previous = SetGfxDevice(&device);
    {
        SceneTestBase fixture;
        std::vector<PPtr<Transform>> bones;
        for (int b = 0; b < kBones; ++b)
        {
            Orvex::GameObject* bone = MakeGameObject("Bone");
            fixture.Track(bone);
            GetTransform(*bone).SetPosition(Vector3f(float(b), 0.5F * float(b), 0.0F));
            bones.push_back(PPtr<Transform>(&GetTransform(*bone)));
        }
        // Positions, normals and one UV set: the 32-byte layout, two bones
        // per vertex.
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        std::vector<BoneInfluence> skin;
        std::vector<UInt32> indices;
        for (int v = 0; v < kVertices; ++v)
        {
            positions.emplace_back(float(v % 17), float(v % 13), float(v % 7));
            normals.emplace_back(0.0F, 1.0F, 0.0F);
            uvs.emplace_back(float(v % 5) * 0.2F, 0.5F);
            BoneInfluence influence;
            influence.weight[0] = 0.75F;
            influence.weight[1] = 0.25F;
            influence.boneIndex[0] = v % kBones;
            // Vertex 5 gets bones 5 and 35 % 16 = 3. For multiples of 8 both indices are equal (8
            // and 56 % 16 = 8); the weights still sum to 1.
            influence.boneIndex[1] = (v * 7) % kBones;
            skin.push_back(influence);
            indices.push_back(UInt32(v));
        }
        mesh->SetVertices(positions.data(), kVertices);
        mesh->SetNormals(normals.data(), kVertices);
        mesh->SetUVChannel(0, uvs.data(), kVertices);
        mesh->SetSubMeshTriangles(indices.data(), kVertices, 0, false);
        mesh->SetBoneWeights(skin.data(), kVertices);
        std::vector<Matrix4x4f> poses(kBones);
        mesh->SetBindposes(poses.data(), kBones);
        for (int r = 0; r < kRenderers; ++r)
        {
            Orvex::GameObject* owner = MakeGameObject("Skinned");
            fixture.Track(owner);
            SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(
                AddComponentUnchecked(*owner, kClassIDSkinnedMeshRenderer, nullptr, nullptr));
            renderer.SetMesh(mesh);
            renderer.SetBones(bones);
            // Matches the two weights per vertex above and the baseline's bonesPerVertex; changing
            // one alone would give the two sides different work.
            renderer.SetQuality(2);
        }
        // An untimed pass keeps work done only on a first update out of the measurement.
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);

        const auto passStart = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
            benchmark::ClobberMemory();
        }
        // This is the total of all passes; the baseline runs equally often, so the count cancels
        // in the ratio.
        const double passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart).count();

        // The raw baseline: the kernels alone on the same data.
        std::vector<Matrix4x4f> matrices(kBones);
        for (int b = 0; b < kBones; ++b)
            matrices[size_t(b)] = bones[size_t(b)]->GetLocalToWorldMatrix();
        const int stride = int(mesh->GetVertexData().GetVertexSize());
        // One buffer per renderer, 32 * 300 = 9600 bytes each, so the baseline writes 31 separate
        // targets instead of one that stays in cache.
        std::vector<std::vector<UInt8>> destinations(kRenderers, std::vector<UInt8>(size_t(stride) * kVertices));
        SkinMeshInfo job;
        job.bonesPerVertex = 2;
        job.compactSkin = mesh->GetSkinInfluence(2);
        job.boneCount = kBones;
        job.inVertices = mesh->GetVertexData().GetDataPtr();
        job.inStride = job.outStride = stride;
        // The position fills bytes 0 to 11, the normal 12 to 23, and the 8 bytes of UV from 24 are
        // copied along. A change to the mesh's channels has to be repeated here.
        job.normalOffset = 12;
        job.copyDataOffset = 24;
        job.copyDataSize = 8;
        job.skinNormals = true;
        job.vertexCount = kVertices;
        job.cachedPose = matrices.data();
        const auto start = std::chrono::steady_clock::now();
        for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
        {
            for (std::vector<UInt8>& destination : destinations)
            {
                job.outVertices = destination.data();
                DeformSkinnedMesh(job);
            }
            benchmark::ClobberMemory();
        }
        const double baselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.counters["baseline_us_per_pass"] = baselineSeconds * 1e6 / double(state.iterations());
        state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? passSeconds / baselineSeconds : 0.0;
        // The fixture does not track the mesh, so it is destroyed by hand once the job no longer
        // reads it.
        DestroySingleObject(mesh);
    }
    SetGfxDevice(previous);
}
} // namespace

BENCHMARK(BM_UpdateAllSkinnedMeshes)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
