/*
 * Covers what the base device class does for its backends, using the null device: descriptor
 * defaults, shared state objects, matrix types, texture IDs, size limits, skinning, resource
 * reloads, buffer lists, device creation and values read from property sheets. Engine functions
 * the device calls out to are replaced by small lambdas in the seam tables, which write to
 * file-level vectors or read test data. These tables and the installed device are process-wide, so
 * each test that changes them has to put them back, either in the fixture's TearDown or at its own
 * end.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Tests/GfxDevice/TestVBO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Installs a null device for the test and restores the previous one.
class GfxDeviceBaseTest : public testing::Test
{
protected:
    void SetUp() override { m_Previous = SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        SetGfxDevice(m_Previous);
        // Assigning a fresh table drops the lambdas a test installed, so they cannot be called
        // from a later test.
        GetGfxDeviceSeams() = GfxDeviceSeams();
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
};

TEST(GfxDeviceTypesTest, DescriptorDefaults)
{
    const GfxBlendState blend;
    // Source factor one with destination factor zero writes the source colour unblended, so a
    // default descriptor means no blending.
    EXPECT_EQ(blend.srcBlend, kBlendOne);
    EXPECT_EQ(blend.dstBlend, kBlendZero);
    EXPECT_EQ(blend.srcBlendAlpha, kBlendOne);
    EXPECT_EQ(blend.dstBlendAlpha, kBlendZero);
    EXPECT_EQ(blend.blendOp, kBlendOpAdd);
    EXPECT_EQ(blend.blendOpAlpha, kBlendOpAdd);
    EXPECT_EQ(blend.renderTargetWriteMask, 15);
    EXPECT_EQ(blend.alphaTest, kFuncDisabled);
    EXPECT_EQ(blend.alphaToMask, 0);

    const GfxStencilState stencil;
    EXPECT_EQ(stencil.stencilEnable, 0);
    EXPECT_EQ(stencil.readMask, 255);
    EXPECT_EQ(stencil.writeMask, 255);
    for (int func : {stencil.stencilFuncFront, stencil.stencilFuncBack})
        EXPECT_EQ(func, kFuncAlways);
    for (int op : {stencil.stencilFailOpFront, stencil.stencilZFailOpFront, stencil.stencilPassOpFront,
                   stencil.stencilFailOpBack, stencil.stencilZFailOpBack, stencil.stencilPassOpBack})
        EXPECT_EQ(op, kStencilOpKeep);

    // Invalidate sets the mode and all the float fields to -1, which differs from the fog a
    // default object or a normal setting would carry.
    GfxFogParams fog;
    fog.Invalidate();
    EXPECT_EQ(fog.mode, -1);
    for (float value : {fog.color.r, fog.color.g, fog.color.b, fog.color.a, fog.start, fog.end, fog.density})
        EXPECT_EQ(value, -1.0F);
}

TEST_F(GfxDeviceBaseTest, EqualDescriptorsShareOneStateObject)
{
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    // Creating a state twice from equal descriptors must return the same pointer, so callers may
    // compare states by address. The returned object also keeps a copy of the descriptor in
    // sourceState.
    const DeviceBlendState* blendState = m_Device.CreateBlendState(blend);
    EXPECT_EQ(m_Device.CreateBlendState(blend), blendState);
    EXPECT_EQ(blendState->sourceState.dstBlend, kBlendOneMinusSrcAlpha);
    // One changed field is enough to give a different object, and that object is in turn shared by
    // later equal requests.
    GfxBlendState masked = blend;
    masked.alphaToMask = 1;
    EXPECT_NE(m_Device.CreateBlendState(masked), blendState);
    EXPECT_EQ(m_Device.CreateBlendState(masked), m_Device.CreateBlendState(masked));

    GfxDepthState depth;
    depth.depthWrite = 1;
    const DeviceDepthState* depthState = m_Device.CreateDepthState(depth);
    EXPECT_EQ(m_Device.CreateDepthState(depth), depthState);
    // The same descriptor variable is changed and reused; the state made from it earlier must be
    // unaffected, so the new request has to yield another pointer.
    depth.depthFunc = kFuncLess;
    EXPECT_NE(m_Device.CreateDepthState(depth), depthState);

    GfxStencilState stencil;
    const DeviceStencilState* stencilState = m_Device.CreateStencilState(stencil);
    EXPECT_EQ(m_Device.CreateStencilState(stencil), stencilState);
    stencil.stencilPassOpBack = kStencilOpReplace;
    EXPECT_NE(m_Device.CreateStencilState(stencil), stencilState);

    GfxRasterState raster;
    const DeviceRasterState* rasterState = m_Device.CreateRasterState(raster);
    EXPECT_EQ(m_Device.CreateRasterState(raster), rasterState);
    raster.slopeScaledDepthBias = 1.5F;
    EXPECT_NE(m_Device.CreateRasterState(raster), rasterState);
}

TEST_F(GfxDeviceBaseTest, WorldMatrixTypeSelectsNormalizationAndBackface)
{
    struct Case
    {
        int type;
        NormalizationMode normalization;
        bool backface;
    };
    // The 8 in the type selects the backface flag and is taken out before the rest becomes the
    // normalization mode: 14 = 8 + 6 gives mode 6 with backface set, and 8 alone gives disabled
    // with backface set. Type 1 also ends as disabled, without backface.
    const Case cases[] = {
        {8, kNormalizationDisabled, true}, {6, NormalizationMode(6), false},   {14, NormalizationMode(6), true},
        {2, kNormalizationScale, false},   {1, kNormalizationDisabled, false},
    };
    float matrix[16] = {};
    matrix[0] = 2.0F;
    for (const Case& c : cases)
    {
        std::vector<std::string> calls;
        m_Device.SetCallLog(&calls);
        m_Device.SetWorldMatrixAndType(matrix, c.type);
        // The log vector lives for one pass of the loop, so the device must let go of it before
        // the pass ends. Clearing it here also keeps the getters below out of the list.
        m_Device.SetCallLog(nullptr);
        EXPECT_EQ(calls, (std::vector<std::string>{"GfxDevice::SetWorldMatrix", "GfxDevice::SetNormalizationBackface"}))
            << "type " << c.type;
        EXPECT_EQ(m_Device.GetNormalization(), c.normalization) << "type " << c.type;
        EXPECT_EQ(m_Device.GetBackface(), c.backface) << "type " << c.type;
        EXPECT_EQ(m_Device.GetWorldMatrix()[0], 2.0F);
    }
}

TEST_F(GfxDeviceBaseTest, BaseConstructionValues)
{
    const BuiltinShaderParams& params = m_Device.GetBuiltinParamValues();
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        // Vectors 4 to 7 start with x = 1 and the others start at zero, so a change to the order
        // of the vector enum can break this check.
        const float x = i >= 4 && i <= 7 ? 1.0F : 0.0F;
        EXPECT_EQ(params.vectors[i], Vector4f(x, 0.0F, 0.0F, 0.0F)) << "vector " << i;
    }
    for (const Matrix4x4f& matrix : params.matrices)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], 0.0F);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const BuiltinMatrixParam* table = m_Device.GetBuiltinMatrixBindings(stage);
        // A new device points each shader stage at the one shared default table, whose entries
        // have location -1, meaning not bound. The pointer comparison comes first because the
        // entries are read through it.
        ASSERT_EQ(table, GfxDevice::GetDefaultBuiltinMatrixTable());
        for (int i = 0; i < kShaderInstanceMatCount; ++i)
            EXPECT_EQ(table[i].location, -1);
    }
    EXPECT_EQ(m_Device.GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(m_Device.GetActiveRenderTexture(), nullptr);
    EXPECT_EQ(m_Device.GetDefaultRTFormat(), 0);
    EXPECT_EQ(m_Device.GetDefaultHDRRTFormat(), 2);
    EXPECT_EQ(m_Device.InsertCpuFence(), 0u);
    EXPECT_EQ(m_Device.GetNextCpuFence(), 0u);
    EXPECT_FALSE(m_Device.ReservedSlot130());

    // The value goes into the w component of the scale vector; x, y and z stay zero. The params
    // reference sees it because it refers to the device's own values.
    m_Device.SetInverseScale(0.5F);
    EXPECT_EQ(params.vectors[kShaderVecScale], Vector4f(0.0F, 0.0F, 0.0F, 0.5F));
    m_Device.SetMiscDeviceFlag(9);
    EXPECT_EQ(m_Device.GetMiscDeviceFlag(), 9);
}

TEST(TextureIDTest, FirstIDIsOneAndConcurrentIDsAreDistinct)
{
    GfxDeviceNull device;
    // The counter outlives a single device, so it is reset to make the IDs below predictable
    // whatever ran before.
    ResetTextureIDCounterForTests();
    EXPECT_EQ(device.CreateTextureID(), 1);
    EXPECT_EQ(device.CreateTextureID(), 2);
    // A freed ID is not handed out again: after 1 and 2, freeing 2 still leads to 3.
    device.FreeTextureID(2);
    EXPECT_EQ(device.CreateTextureID(), 3);

    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    // The outer vector gets its full size before any thread starts, and each thread appends to its
    // own inner list, so the ID counter is what the threads contend for.
    std::vector<std::vector<TextureID>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&device, &ids, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    ids[size_t(t)].push_back(device.CreateTextureID());
            });
    for (std::thread& thread : threads)
        thread.join();
    std::set<TextureID> all;
    for (const std::vector<TextureID>& list : ids)
        all.insert(list.begin(), list.end());
    // 4 threads times 5000 IDs make 20000 distinct values. With a smallest ID of 4 and a largest
    // of 20003, that count also proves there are no gaps.
    EXPECT_EQ(all.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(*all.begin(), 4);
    EXPECT_EQ(*all.rbegin(), 3 + kThreads * kPerThread);
}

TEST_F(GfxDeviceBaseTest, RenderTargetSizeAgainstTheDefaultMaximum)
{
    // The cases are built around 128 as the limit, so the test stops here if the default
    // capability changes.
    ASSERT_EQ(GetGraphicsCaps().maxRenderTextureSize, 128);
    struct Case
    {
        int width;
        int height;
        bool supported;
    };
    // The limit itself passes and one more fails, in either direction. Zero is accepted.
    // 0x80000000 becomes the most negative int, which a plain signed test against 128 would let
    // through, yet it must be refused, as must -1.
    const Case cases[] = {
        {128, 128, true}, {129, 1, false}, {1, 129, false}, {0, 0, true}, {int(0x80000000u), 1, false}, {-1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Device.IsRenderTargetSizeSupported(c.width, c.height, 0, 0), c.supported)
            << c.width << " x " << c.height;
}

std::vector<void*> gSkinnedDestinations;

// Live blocks of the skinning label: the device frees each job's matrices.
int LiveSkinningBlocks()
{
    return GetMemoryManager().GetAllocator(kMemSkinning)->GetAllocationCount();
}

TEST_F(GfxDeviceBaseTest, SkinningFrontEnd)
{
    gSkinnedDestinations.clear();
    // Records the output pointer at the moment of deforming, which shows both where each job
    // writes and the order in which jobs run.
    GetGfxDeviceSeams().deformSkinnedMesh = [](SkinMeshInfo& job) { gSkinnedDestinations.push_back(job.outVertices); };
    UInt8 ownOutput[16];
    // The job list's own block is reserved here.
    m_Device.BeginSkinning(4);
    // Taken after BeginSkinning so that the list's block is part of the baseline and the later
    // differences come from the matrix blocks alone.
    const int liveBefore = LiveSkinningBlocks();
    TestVBO refusing(false);
    SkinMeshInfo info;
    SkinMeshInfo::AllocateBuffer(info, 3);
    ASSERT_NE(info.cachedPose, nullptr);
    // The matrix block must start on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info.cachedPose) % 64, 0u);
    EXPECT_EQ(LiveSkinningBlocks(), liveBefore + 1);
    // When the buffer refuses, SkinMesh returns false, queues no job and deforms nothing, but it
    // still frees the matrices. A caller must therefore not release them again after a failure.
    EXPECT_FALSE(m_Device.SkinMesh(info, &refusing));
    EXPECT_TRUE(GfxDevice::GetSkinningJobs().empty());
    EXPECT_TRUE(gSkinnedDestinations.empty());
    EXPECT_EQ(LiveSkinningBlocks(), liveBefore);

    TestVBO mapping(true);
    SkinMeshInfo::AllocateBuffer(info, 2);
    // On success the buffer is already unmapped when SkinMesh returns, having been unmapped
    // exactly once, and the matrices are freed as well.
    EXPECT_TRUE(m_Device.SkinMesh(info, &mapping));
    EXPECT_FALSE(mapping.IsMapped());
    EXPECT_EQ(mapping.unmapCount, 1);
    EXPECT_EQ(LiveSkinningBlocks(), liveBefore);

    SkinMeshInfo::AllocateBuffer(info, 1);
    // Without a buffer the job writes to the memory the caller names in outVertices, which must
    // stay valid for the deform.
    info.outVertices = ownOutput;
    EXPECT_TRUE(m_Device.SkinMesh(info, nullptr));
    EXPECT_EQ(LiveSkinningBlocks(), liveBefore);

    // The refused job left no entry, so the first destination is the mapped memory of the second
    // attempt.
    EXPECT_EQ(gSkinnedDestinations, (std::vector<void*>{mapping.memory, ownOutput}));
    ASSERT_EQ(GfxDevice::GetSkinningJobs().size(), 2u);
    EXPECT_EQ(GfxDevice::GetSkinningJobs()[0].destVBO, &mapping);
    EXPECT_EQ(GfxDevice::GetSkinningJobs()[1].destVBO, nullptr);
    // The queued copy has its matrix pointer cleared, so nothing reading the job list later can
    // reach the freed block.
    EXPECT_EQ(GfxDevice::GetSkinningJobs()[1].cachedPose, nullptr);

    // The job list is reached through a static function rather than the device, so it is emptied
    // here before another test can see it.
    m_Device.EndSkinning();
    EXPECT_TRUE(GfxDevice::GetSkinningJobs().empty());
    GetGfxDeviceSeams().deformSkinnedMesh = nullptr;

    // No matrices: nothing to free.
    SkinMeshInfo empty;
    SkinMeshInfo::AllocateBuffer(empty, 0);
    EXPECT_EQ(empty.cachedPose, nullptr);
    SkinMeshInfo::ReleaseTempBuffer(empty);
}

std::vector<std::string> gReloadSteps;

TEST_F(GfxDeviceBaseTest, ReloadReachesItsThreeSeams)
{
    EngineSeams& seams = GetEngineSeams();
    // A full copy of the table is kept, since seams is a reference to the process-wide one and the
    // assignments below overwrite it.
    const EngineSeams saved = seams;
    seams.reloadAllTextures = [] { gReloadSteps.push_back("textures"); };
    seams.reloadAllShaders = [] { gReloadSteps.push_back("shaders"); };
    seams.releaseAllRenderTextures = [] { gReloadSteps.push_back("render textures"); };

    struct Case
    {
        UInt32 flags;
        std::vector<std::string> steps;
    };
    // The flags are separate bits: 4 for textures, 2 for shaders and 1 for render textures. 7 = 4
    // + 2 + 1 runs all three, and in that order; 0 runs none.
    const Case cases[] = {
        {7, {"textures", "shaders", "render textures"}},
        {4, {"textures"}},
        {2, {"shaders"}},
        {1, {"render textures"}},
        {0, {}},
    };
    for (const Case& c : cases)
    {
        gReloadSteps.clear();
        ReloadGfxResources(c.flags);
        EXPECT_EQ(gReloadSteps, c.steps) << "flags " << c.flags;
    }

    // A device reset: every buffer and the dynamic buffer are made again,
    // then all three reload steps run.
    TestVBO first;
    TestVBO second;
    m_Device.RegisterVBO(first);
    m_Device.RegisterVBO(second);
    gReloadSteps.clear();
    m_Device.ReloadResources();
    EXPECT_EQ(first.recreateCount, 1);
    EXPECT_EQ(second.recreateCount, 1);
    EXPECT_EQ(gReloadSteps.size(), 3u);
    // Once taken off the list, a buffer is skipped: the next pass raises the first count to 2 and
    // leaves the second at 1.
    m_Device.UnregisterVBO(second);
    m_Device.RecreateAllVBOs();
    EXPECT_EQ(first.recreateCount, 2);
    EXPECT_EQ(second.recreateCount, 1);
    seams = saved;
}

TEST_F(GfxDeviceBaseTest, DestroyedBufferLeavesTheDeviceList)
{
    VBO* made = m_Device.CreateVBO();
    {
        // This buffer is destroyed at the end of the block while still registered, so its
        // destruction has to unlink it. Otherwise RecreateAllVBOs below would call into a dead
        // object.
        TestVBO scoped;
        m_Device.RegisterVBO(scoped);
        EXPECT_TRUE(scoped.IsInList());
    }
    EXPECT_TRUE(made->IsInList());
    m_Device.RecreateAllVBOs();
    // A buffer from CreateVBO is handed back through DeleteVBO on the same device.
    m_Device.DeleteVBO(made);
}

// Lets the factory lambda, which captures nothing, return the test's local device.
GfxDeviceNull* gMadeDevice = nullptr;

TEST(InitializeGfxDeviceTest, InstallsWhatTheShellMakes)
{
    EngineSeams& seams = GetEngineSeams();
    const EngineSeams saved = seams;
    GfxDevice* const before = GetGfxDevicePtr();
    // Starts from linear so that ending in gamma shows InitializeGfxDevice really set the colour
    // space.
    SetActiveColorSpace(kLinearColorSpace);

    // Having no factory and having a factory that returns null are both failures: the result is
    // false and no device is installed.
    seams.createGfxDevice = nullptr;
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);

    seams.createGfxDevice = []() -> GfxDevice* { return nullptr; };
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);

    GfxDeviceNull device;
    gMadeDevice = &device;
    seams.createGfxDevice = []() -> GfxDevice* { return gMadeDevice; };
    EXPECT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetGfxDevicePtr(), &device);
    EXPECT_EQ(&GetRealGfxDevice(), &device);
    // No probe gives linear rendering: the colour space is gamma.
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);

    // The made device is a local, so the former pointer must be back in place before it is
    // destroyed.
    SetGfxDevice(before);
    seams = saved;
}

// An in-memory property sheet read through the device's sheet seam.
struct TestSheet
{
    std::map<int, float> floats;
    std::map<int, Vector4f> vectors;
};

// Undoes the cast made in the test below. No real PropertySheet stands behind the pointer, so the
// device may pass it on to the seams but must not look inside it.
const TestSheet* AsTestSheet(const Glimmer::PropertySheet* sheet)
{
    return reinterpret_cast<const TestSheet*>(sheet);
}

TEST_F(GfxDeviceBaseTest, SheetFormsResolveValuesAndCallThePlainOperation)
{
    GetGfxDeviceSeams().getSheetFloat = [](const Glimmer::PropertySheet* sheet, int name)
    {
        const TestSheet* test = AsTestSheet(sheet);
        // A name the sheet lacks reads as zero instead of throwing from at().
        return test->floats.count(name) != 0 ? test->floats.at(name) : 0.0F;
    };
    GetGfxDeviceSeams().getSheetVector = [](const Glimmer::PropertySheet* sheet, int name)
    {
        const TestSheet* test = AsTestSheet(sheet);
        return test->vectors.count(name) != 0 ? test->vectors.at(name) : Vector4f();
    };
    TestSheet sheet;
    // Both IDs lie below 0x40000000, so they count as ordinary names and are looked up in the
    // sheet, unlike the built-in ID used further down.
    const int startName = 1000001;
    const int colorName = 1000002;
    sheet.floats[startName] = 3.0F;
    sheet.vectors[colorName] = Vector4f(0.25F, 0.5F, 0.75F, 1.0F);
    const Glimmer::PropertySheet* asSheet = reinterpret_cast<const Glimmer::PropertySheet*>(&sheet);

    Glimmer::VectorVal color;
    color.nameID = colorName;
    std::vector<std::string> calls;
    m_Device.SetCallLog(&calls);
    // A value with a name is taken from the sheet, so start becomes 3 and not the literal 0. The
    // unnamed values, 9 and 0.5, are used as given.
    m_Device.EnableFogFromSheet(kFogLinear, Glimmer::FloatVal(0.0F, startName), Glimmer::FloatVal(9.0F),
                                Glimmer::FloatVal(0.5F), color, asSheet);
    const GfxFogParams& fog = m_Device.GetFogParams();
    EXPECT_EQ(fog.mode, kFogLinear);
    EXPECT_EQ(fog.start, 3.0F);
    EXPECT_EQ(fog.end, 9.0F);
    EXPECT_EQ(fog.density, 0.5F);
    EXPECT_EQ(fog.color.g, 0.5F);

    // Built-in vector IDs are answered from the device's own values.
    m_Device.GetBuiltinParamValues().vectors[48] = Vector4f(7.0F, 8.0F, 9.0F, 10.0F);
    // 0x40000000 marks a built-in vector and the low bits give its index, here 48. Read as a float
    // it answers with the x component, 7, and the sheet is not asked.
    EXPECT_EQ(m_Device.GetSheetFloat(asSheet, 0x40000000 | 48), 7.0F);
    Glimmer::VectorVal time;
    time.nameID = 0x40000000 | 48;
    EXPECT_EQ(m_Device.ResolveVector(time, asSheet), Vector4f(7.0F, 8.0F, 9.0F, 10.0F));
    Glimmer::VectorVal literal;
    // With no name on the vector itself, each component resolves on its own: x is the literal 1, y
    // comes from the sheet as 3, and z and w stay 0.
    literal.x = Glimmer::FloatVal(1.0F);
    literal.y = Glimmer::FloatVal(0.0F, startName);
    EXPECT_EQ(m_Device.ResolveVector(literal, asSheet), Vector4f(1.0F, 3.0F, 0.0F, 0.0F));

    // CreateBlendState is evaluated as an argument, so it is logged just before SetBlendState.
    m_Device.SetBlendStateFromSheet(m_Device.CreateBlendState(GfxBlendState()), Glimmer::FloatVal(0.5F), asSheet);
    m_Device.SetColorFromSheet(color, asSheet);
    m_Device.SetMaterialFromSheet(color, color, color, color, Glimmer::FloatVal(1.0F), asSheet);
    m_Device.SetCallLog(nullptr);
    // The sheet forms appear in the log as the plain operations they end in, and resolving values
    // adds no entries of its own.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GfxDevice::EnableFog", "GfxDevice::CreateBlendState",
                                        "GfxDevice::SetBlendState", "GfxDevice::SetColor", "GfxDevice::SetMaterial"}));
}
} // namespace
