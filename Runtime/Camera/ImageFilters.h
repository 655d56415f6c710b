#pragma once

#include "Runtime/Camera/ImageFilter.h"

#include <vector>

class RenderTexture;
namespace Orvex
{
class Material;
}

// A camera's chain of image effects (script behaviours with OnRenderImage,
// held in component order): the after-opaque effects run between the opaque
// and the transparent geometry, the final effects after everything. Before a
// camera renders, Prepare takes two camera-sized textures from the temporary
// pool: the first target (with depth) that the camera draws into, and the
// second target (without depth) that the after-opaque effects write. Every
// temporary a phase takes goes back to the pool in that phase; the two
// targets go back at the end of the final phase (or through ReleaseTargets).
// Main thread only.
class ImageFilters
{
public:
    ImageFilters() = default;
    // Returns the targets still held.
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Into the after-opaque or the final list, right after the last filter
    // whose component comes no later on its game object, or at the front.
    void AddImageFilter(const ImageFilter& filter);
    // Every filter of component and callback, from both lists.
    void RemoveImageFilter(Orvex::Component* component, ImageFilterCallback callback);

    bool HasImageFilters() const { return !m_AfterOpaque.empty() || !m_Final.empty(); }
    bool HasAfterOpaqueFilters() const { return !m_AfterOpaque.empty(); }
    const std::vector<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const std::vector<ImageFilter>& GetFinalFilters() const { return m_Final; }

    // Takes the two targets of the next render (forced: the camera draws its
    // opaque geometry into the first target even without final effects).
    // Without render textures or non-power-of-two support it logs once per
    // process and takes nothing.
    void Prepare(bool forced, bool hdr);
    // The texture that holds the picture when the final phase starts.
    RenderTexture* GetFinalPhaseSource(bool forced, bool direct) const;
    // Runs one phase into destination (null: the back buffer).
    void Run(RenderTexture* destination, bool forced, bool afterOpaquePhase, bool direct, bool hdr);
    // Returns both targets to the pool and forgets them, as the end of the
    // final phase does.
    void ReleaseTargets();

    // The texture the camera renders into first, or null for its own target.
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    RenderTexture* GetSecondTarget() const { return m_SecondTarget; }
    // The texture now holding the camera's picture (null: the screen).
    RenderTexture* GetCurrentResult() const { return m_CurrentResult; }

    // How Blit makes its destination active: inside an effect, the phase
    // destination of the phase source's size keeps the source's depth
    // surface; anything else is a plain RenderTexture::SetActive. The sRGB
    // write then follows the colour space and the texture.
    static void SetActiveRenderTarget(RenderTexture* texture, int flags);
    // Whether an effect callback is running now.
    static bool IsInsideEffect();

    // Draws a full-screen quad with material from source ("_MainTex") into
    // destination (made active first when setTarget). pass -1 draws every
    // pass of the material's shader in turn; a pass out of range logs and
    // draws nothing.
    static void Blit(RenderTexture* source, RenderTexture* destination, Orvex::Material* material, int pass,
                     bool setTarget);
    // Blit with the built-in copy shader, every pass, setting the target.
    static void BlitCopy(RenderTexture* source, RenderTexture* destination);

private:
    std::vector<ImageFilter> m_AfterOpaque;
    std::vector<ImageFilter> m_Final;
    RenderTexture* m_FirstTarget = nullptr;
    RenderTexture* m_SecondTarget = nullptr;
    RenderTexture* m_CurrentResult = nullptr;
};
