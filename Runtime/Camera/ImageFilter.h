#pragma once

class RenderTexture;
namespace Orvex
{
class Component;
}

// Draws one image effect: reads source, writes destination. For a script
// behaviour it invokes the behaviour's OnRenderImage.
typedef void (*ImageFilterCallback)(Orvex::Component* component, RenderTexture* source, RenderTexture* destination);

// One registered image effect of a camera's chain. A filter is known by its
// component and callback; the component is not owned (its removal from the
// managers takes the filter out of the chain).
struct ImageFilter
{
    Orvex::Component* component = nullptr;
    ImageFilterCallback callback = nullptr;
    // The effect turns an HDR picture into an LDR one.
    bool transformsToLDR = false;
    // The effect runs after the opaque geometry, not at the end.
    bool afterOpaque = false;
};
