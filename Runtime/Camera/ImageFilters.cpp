/*
 * Runs a camera's chain of image effects in two phases, one after the opaque geometry and one at
 * the end. Prepare takes the two targets from the temporary buffer pool, Run passes the picture
 * from effect to effect, and the final phase gives the targets back. Between effects Run swaps two
 * textures, reading one and writing the other, and moves to LDR textures once an effect converts
 * the picture. While a callback runs, file-level state records the phase's source and destination,
 * which SetActiveRenderTarget uses to pair the destination's colour with the source's depth. Blit
 * and BlitCopy draw the full-screen quads.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BuiltinShaderMaterial.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// GetTempBuffer's arguments: colour formats 7 and 9 are the device's default
// and default HDR formats; depth format 2 asks for a depth buffer, 0 for
// none; read-write mode 1 is linear, 2 sRGB.
const int kDefaultFormat = 7;
const int kDefaultHDRFormat = 9;
const int kDepthBuffer = 2;
const int kNoDepth = 0;
const int kLinearReadWrite = 1;
const int kSRGBReadWrite = 2;

// Textures are sRGB only in the linear colour space, and never HDR ones.
int ReadWriteMode(bool hdr)
{
    return GetActiveColorSpace() == kLinearColorSpace && !hdr ? kSRGBReadWrite : kLinearReadWrite;
}
// The quad's depth of 0.1 has to stay within this near and far range, or the quad would be clipped
// away.
const float kBlitNear = -1.0F;
const float kBlitFar = 100.0F;
const float kQuadDepth = 0.1F;

// The effect callback running now, and the phase it runs in.
bool gInsideEffect = false;
// Null while no effect runs; SetActiveRenderTarget compares its texture with the destination.
RenderTexture* gPhaseSource = nullptr;
RenderTexture* gPhaseDestination = nullptr;

// Looked up on each blit: the shader library's clean-up frees the interned
// names, and a name interned again gets a new ID.
FastPropertyName MainTexName()
{
    return FastPropertyName("_MainTex");
}

bool CanUseImageFilters()
{
    return RenderTexture::IsEnabled() && GetGraphicsCaps().npotSupport != 0;
}

int ComponentIndex(Orvex::Component* component)
{
    if (component == nullptr || component->GetGameObjectPtr() == nullptr)
        return -1;
    return component->GetGameObject().GetComponentIndex(component);
}

RenderTexture* TakeTemporary(int depthFormat, bool hdr, int readWriteMode)
{
    // Without a pool the result is null, so callers have to cope with a missing texture.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    return pool->GetTempBuffer(-1, -1, depthFormat, hdr ? kDefaultHDRFormat : kDefaultFormat, false, false,
                               readWriteMode);
}

void GiveBack(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}

// Sets an effect's running state for its lifetime.
class InsideEffectScope
{
public:
    // The previous state is saved rather than cleared, so a callback that leads to another Run
    // gets its own phase back afterwards.
    InsideEffectScope(RenderTexture* source, RenderTexture* destination)
        : m_Inside(gInsideEffect), m_Source(gPhaseSource), m_Destination(gPhaseDestination)
    {
        gInsideEffect = true;
        gPhaseSource = source;
        gPhaseDestination = destination;
    }
    ~InsideEffectScope()
    {
        gInsideEffect = m_Inside;
        gPhaseSource = m_Source;
        gPhaseDestination = m_Destination;
    }
    InsideEffectScope(const InsideEffectScope&) = delete;
    InsideEffectScope& operator=(const InsideEffectScope&) = delete;

private:
    bool m_Inside;
    RenderTexture* m_Source;
    RenderTexture* m_Destination;
};

void DrawFullScreenQuad(GfxDevice& device, bool flipV)
{
    // The corners serve as positions and as texture coordinates; a flip turns V 0 into 1 and 1
    // into 0 while the positions stay.
    const float corners[4][2] = {{0.0F, 0.0F}, {0.0F, 1.0F}, {1.0F, 1.0F}, {1.0F, 0.0F}};
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1.0F, 1.0F, 1.0F, 1.0F);
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], flipV ? 1.0F - corner[1] : corner[1], 0.0F);
        device.ImmediateVertex(corner[0], corner[1], kQuadDepth);
    }
    device.ImmediateEnd();
}

// The material over the built-in copy shader, made once (again only when
// it was destroyed).
Orvex::Material* GetBlitCopyMaterial()
{
    static BuiltinShaderMaterial material("Internal-BlitCopy.shader");
    material.MakeIfMissing();
    return material.Get();
}
} // namespace

ImageFilters::~ImageFilters()
{
    // Temporaries still held would otherwise never return to the pool.
    ReleaseTargets();
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    std::vector<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaque : m_Final;
    const int index = ComponentIndex(filter.component);
    auto position = list.begin();
    // The filter goes after the last entry whose component index is not greater. Inserting index 2
    // into 0, 2, 2, 5 puts it before the 5, so filters of equal index keep the order in which they
    // were added.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (ComponentIndex(it->component) <= index)
            position = it + 1;
    list.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(Orvex::Component* component, ImageFilterCallback callback)
{
    // Matches in both lists go, duplicates included, because the phase is not part of a filter's
    // identity.
    const auto matches = [component, callback](const ImageFilter& filter)
    { return filter.component == component && filter.callback == callback; };
    std::erase_if(m_AfterOpaque, matches);
    std::erase_if(m_Final, matches);
}

void ImageFilters::Prepare(bool forced, bool hdr)
{
    if (!HasImageFilters() && !forced)
        return;
    if (!CanUseImageFilters())
    {
        static bool logged = false;
        if (!logged)
        {
            logged = true;
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // Targets still held by a render that never reached its final phase go
    // back before new ones are taken.
    ReleaseTargets();
    // Both targets are sRGB exactly when the picture is: a linear colour
    // space without HDR.
    const int readWriteMode = ReadWriteMode(hdr);
    // Of the two targets only this one has a depth buffer.
    m_FirstTarget = TakeTemporary(kDepthBuffer, hdr, readWriteMode);
    if (m_FirstTarget != nullptr)
        m_FirstTarget->SetFlipOffset(true);
    // The second target receives the after-opaque phase's output, so a single converting filter in
    // that phase is enough to make it LDR.
    bool secondHDR = hdr;
    for (const ImageFilter& filter : m_AfterOpaque)
        secondHDR = secondHDR && !filter.transformsToLDR;
    m_SecondTarget = TakeTemporary(kNoDepth, secondHDR, readWriteMode);
}

RenderTexture* ImageFilters::GetFinalPhaseSource(bool forced, bool direct) const
{
    // The last two conditions together equal the test by which Run sends the after-opaque phase to
    // the second target: forced, or final filters present and not direct. Change both together, or
    // the final phase reads a texture that was not written. With no after-opaque filters nothing
    // was written there, and the picture is still in the first target.
    if (!m_AfterOpaque.empty() && (!m_Final.empty() || forced) && (!direct || forced))
        return m_SecondTarget;
    return m_FirstTarget;
}

void ImageFilters::Run(RenderTexture* destination, bool forced, bool afterOpaquePhase, bool direct, bool hdr)
{
    if (!CanUseImageFilters())
        return;
    // Stands as the result when this phase neither runs a filter nor copies.
    m_CurrentResult = RenderTexture::GetActive();

    RenderTexture* source;
    RenderTexture* phaseDestination;
    if (afterOpaquePhase)
    {
        source = m_FirstTarget;
        // The second target is used only when a final phase will read it; otherwise the last
        // effect writes to the caller's destination directly.
        phaseDestination = (!m_Final.empty() && !direct) || forced ? m_SecondTarget : destination;
    }
    else
    {
        source = GetFinalPhaseSource(forced, direct);
        phaseDestination = destination;
    }
    // Kept apart because source moves along the chain, while the effect scope needs the texture
    // the phase began with.
    RenderTexture* const phaseSource = source;
    // A callback may add or remove filters: the phase runs the list it began
    // with.
    const std::vector<ImageFilter> filters = afterOpaquePhase ? m_AfterOpaque : m_Final;

    // Every temporary this phase takes that no target slot holds, each
    // listed once: all go back to the pool at the end of the phase.
    std::vector<RenderTexture*> taken;
    const auto isTarget = [this](RenderTexture* texture)
    { return texture != nullptr && (texture == m_FirstTarget || texture == m_SecondTarget); };

    // The texture free to be written next. With three filters and no conversion, the first reads
    // the phase source and writes a temporary, the second writes back into the phase source, and
    // the third writes the destination, so one temporary serves a chain of any length.
    RenderTexture* spare = nullptr;
    bool currentHDR = hdr;
    for (size_t index = 0; index < filters.size(); ++index)
    {
        const ImageFilter& filter = filters[index];
        RenderTexture* output;
        if (index + 1 == filters.size())
        {
            // The last filter needs no temporary, so a conversion there leaves currentHDR as it
            // is.
            output = phaseDestination;
        }
        else
        {
            // An HDR spare cannot take the converted picture, so an LDR texture replaces it. If
            // the spare sits in a target slot, the slot takes over the new texture and the old one
            // goes back at once; otherwise the new one is listed in taken. Example: after a plain
            // first filter the spare is the first target, so a converting second filter puts its
            // LDR output in that slot.
            if (filter.transformsToLDR && currentHDR)
            {
                RenderTexture* ldr = TakeTemporary(kNoDepth, false, ReadWriteMode(false));
                if (spare != nullptr && spare == m_FirstTarget)
                {
                    GiveBack(m_FirstTarget);
                    m_FirstTarget = ldr;
                }
                else if (spare != nullptr && spare == m_SecondTarget)
                {
                    GiveBack(m_SecondTarget);
                    m_SecondTarget = ldr;
                }
                else if (ldr != nullptr)
                {
                    taken.push_back(ldr);
                }
                spare = ldr;
                currentHDR = false;
            }
            else if (spare == nullptr)
            {
                spare = TakeTemporary(kNoDepth, currentHDR, ReadWriteMode(currentHDR));
                if (spare != nullptr)
                    taken.push_back(spare);
            }
            output = spare;
        }

        if (filter.callback != nullptr)
        {
            // Every filter sees the whole phase's source and destination here, not its own input
            // and output.
            InsideEffectScope scope(phaseSource, phaseDestination);
            filter.callback(filter.component, source, output);
        }

        bool sourceFreed = false;
        if (hdr && filter.transformsToLDR && !currentHDR && source != nullptr)
        {
            // The HDR picture is not read again: back to the pool at once.
            if (source == m_FirstTarget)
                m_FirstTarget = nullptr;
            if (source == m_SecondTarget)
                m_SecondTarget = nullptr;
            std::erase(taken, source);
            GiveBack(source);
            sourceFreed = true;
        }
        else if (source != nullptr)
        {
            source->SetFlipOffset(true);
        }
        // The texture just read becomes the next one to write. After an early release there is
        // none, and the next filter that is not the last takes a new one.
        spare = sourceFreed ? nullptr : source;
        source = output;
    }

    bool copied = false;
    // With no final filter the picture would stay in its target, so a forced run copies it to the
    // destination.
    if (!afterOpaquePhase && forced && filters.empty())
    {
        ImageFilters::BlitCopy(source, destination);
        copied = true;
    }
    if (!filters.empty() || copied)
        m_CurrentResult = phaseDestination;

    // Textures in a target slot go back through ReleaseTargets; returning them here too would
    // release them twice.
    for (RenderTexture* texture : taken)
        if (!isTarget(texture) && texture != phaseDestination)
            GiveBack(texture);

    // After the opaque phase the targets are kept, as the final phase still reads one of them.
    if (!afterOpaquePhase)
        ReleaseTargets();
    // Effects may leave sRGB writing on through SetActiveRenderTarget, and it must not carry over
    // into later draws.
    GetGfxDevice().SetSRGBWrite(false);
}

void ImageFilters::ReleaseTargets()
{
    // A result that pointed at a returned target could later show a picture some other user of the
    // pool drew.
    if (m_CurrentResult != nullptr && (m_CurrentResult == m_FirstTarget || m_CurrentResult == m_SecondTarget))
        m_CurrentResult = nullptr;
    RenderTexture* first = m_FirstTarget;
    RenderTexture* second = m_SecondTarget;
    m_FirstTarget = nullptr;
    m_SecondTarget = nullptr;
    GiveBack(first);
    // If both slots hold the same texture it is given back once.
    if (second != first)
        GiveBack(second);
}

bool ImageFilters::IsInsideEffect()
{
    return gInsideEffect;
}

void ImageFilters::SetActiveRenderTarget(RenderTexture* texture, int flags)
{
    RenderTexture* source = gPhaseSource;
    // Effects that draw to the phase's destination can then still test against the depth of the
    // phase's source. Attachments must match in size, so any other texture or size takes the plain
    // path.
    if (gInsideEffect && texture != nullptr && texture == gPhaseDestination && source != nullptr &&
        texture->GetWidth() == source->GetWidth() && texture->GetHeight() == source->GetHeight() &&
        RenderTexture::IsEnabled())
    {
        // Both textures must exist before their surface handles are asked for.
        if (!texture->IsCreated())
            texture->Create();
        if (!source->IsCreated())
            source->Create();
        RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
        RenderTexture::ActivateSurfaces(1, &color, source->GetDepthSurfaceHandle(), texture, texture->GetWidth(),
                                        texture->GetHeight(), -1, flags);
    }
    else
    {
        RenderTexture::SetActive(texture, -1, flags);
    }
    // Needed on both paths, because the sRGB state belongs to the new target.
    RenderTexture::SetSRGBWriteForTarget(texture);
}

void ImageFilters::Blit(RenderTexture* source, RenderTexture* destination, Orvex::Material* material, int pass,
                        bool setTarget)
{
    // Comes before the material check, so the target changes even when nothing is drawn. Without
    // setTarget the quad goes to whatever target is active.
    if (setTarget)
        ImageFilters::SetActiveRenderTarget(destination, 0);
    if (material == nullptr)
        return;
    const int passCount = material->GetPassCount();
    // -1 stands for all passes. With three passes, -1 draws 0 to 2, 1 draws just pass 1, and 3 is
    // refused.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ErrorString("Invalid pass number for Graphics.Blit");
        return;
    }
    bool flipV = false;
    const FastPropertyName mainTex = MainTexName();
    if (source != nullptr && material->HasProperty(mainTex))
    {
        // A negative texel height marks a texture whose rows run the other way, so V is reversed
        // to keep the picture upright.
        flipV = source->GetTexelSize().y < 0.0F;
        material->SetTexture(mainTex, source);
    }

    GfxDevice& device = GetGfxDevice();
    // The caller's matrices come back when this scope ends, whatever projection the quad used.
    DeviceMatricesScope savedMatrices(device);
    LoadFullScreenOrthoMatrix(device, kBlitNear, kBlitFar, false);
    const int first = pass == -1 ? 0 : pass;
    const int end = pass == -1 ? passCount : pass + 1;
    for (int index = first; index < end; ++index)
    {
        material->SetPass(index);
        DrawFullScreenQuad(device, flipV);
    }
}

void ImageFilters::BlitCopy(RenderTexture* source, RenderTexture* destination)
{
    Orvex::Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
    {
        // Still make the destination active, so what follows draws there.
        ImageFilters::SetActiveRenderTarget(destination, 0);
        return;
    }
    Blit(source, destination, material, -1, true);
}
