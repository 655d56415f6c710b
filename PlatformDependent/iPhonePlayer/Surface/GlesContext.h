#pragma once

// The shell's OpenGL ES context (the EAGL context's part here): made for
// OpenGL ES 2.0 or 1.1, current on the main thread, giving the main surface's
// colour renderbuffer its storage and presenting it. Two kinds: headless on
// the surfaceless platform, and a window's context. Both can be told to fail
// the storage or the present, so that the surface's failure paths run.

#include <cstdint>

struct GlesLayer;

class GlesContext
{
public:
    virtual ~GlesContext();

    // 2 OpenGL ES 2.0, 1 OpenGL ES 1.1: what was asked for (an ES 2 request
    // may give a later version).
    int GetAPI() const { return m_API; }
    // Makes it current on this thread; false when that fails.
    virtual bool MakeCurrent();
    bool IsCurrent() const;

    // Gives the bound renderbuffer storage of the layer's colour format at the
    // layer's size in pixels (bounds times contents scale, rounded). False
    // when told to fail or when the context refuses the storage.
    bool RenderbufferStorageFromDrawable(const GlesLayer& layer);
    // Shows the colour of framebuffer (width x height pixels): in a window
    // copies it to the window and swaps; headless ends the frame. False when
    // told to fail.
    bool PresentRenderbuffer(uint32_t framebuffer, int width, int height);

    void SetStorageFails(bool fails) { m_StorageFails = fails; }
    void SetPresentFails(bool fails) { m_PresentFails = fails; }

    // Whether it draws into a window.
    virtual bool HasWindow() const = 0;

protected:
    GlesContext(int api, void* display, void* context);
    virtual bool Present(uint32_t framebuffer, int width, int height) = 0;
    void* GetDisplay() const { return m_Display; }
    void* GetContext() const { return m_Context; }

private:
    int m_API;
    void* m_Display;
    void* m_Context;
    bool m_StorageFails = false;
    bool m_PresentFails = false;
};

// The current EGL context, remembered to be made current again after a switch.
struct GlesCurrentContext
{
    void* display = nullptr;
    void* drawSurface = nullptr;
    void* readSurface = nullptr;
    void* context = nullptr;
};
GlesCurrentContext GetCurrentGlesContext();
void RestoreGlesContext(const GlesCurrentContext& previous);
