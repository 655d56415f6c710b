/*
 * Hooks the GUI classes into the object system by class ID, giving each a registration callback
 * and, where one is needed, a cleanup callback, and then installs the text mesh generator's seams.
 */
#include "Runtime/Camera/RenderLayers/RenderLayersRegistration.h"

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GUI/TextMeshGenerator2.h"

void RegisterRenderLayersClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDGUIElement, &GUIElement::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDGUILayer, &GUILayer::RegisterClass, nullptr, &GUILayer::CleanupClass);
    // GUITexture passes a cleanup callback because it holds a process-wide material and shader.
    Object::RegisterClassIDCallbacks(kClassIDGUITexture, &GUITexture::RegisterClass, nullptr,
                                     &GUITexture::CleanupClass);
    Object::RegisterClassIDCallbacks(kClassIDGUIText, &GUIText::RegisterClass, nullptr, nullptr);
    TextMeshGenerator2::InstallEngineSeams();
}
