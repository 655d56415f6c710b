#pragma once

// GUI layers and GUI elements over the camera tests' recording device: a
// 320 x 480 window, the built-in resources of the default data folder the
// build makes (the built-in font, its material and the GUI-texture shader),
// and helpers that place elements and read back the drawn chunks.

#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Tests/Camera/CameraRenderTestSupport.h"

#include <vector>

class PathNamePersistentManager;
class Texture2D;

class GUIRenderTest : public CameraRenderTest
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    void SetUp() override;
    void TearDown() override;

    // A camera whose game object carries an enabled GUI layer (or none).
    Camera* MakeGUICamera(const char* name = "Eye", float depth = 0.0F, bool withLayer = true);
    // An active game object at the position (local, under parent when
    // given) with the scale, holding one element of the class.
    GUITexture& AddGUITexture(const char* name, const Vector3f& position, const Vector3f& scale, Texture* texture,
                              Transform* parent = nullptr);
    GUIText& AddGUIText(const char* name, const Vector3f& position, const std::string& text);
    // An RGBA texture of the size, white, optionally with mip maps.
    Texture2D* MakeTexture(int width, int height, bool mipMap = false);
    // Every camera drawn once, as a frame does.
    void Frame();
    std::vector<RecordingDynamicVBO::Chunk>& Draws() { return m_Device.GetRecordingVBO().chunks; }
    Object* Resource(ClassID classID, const char* name);

    // The persistent manager that serves the built-in resources file.
    PathNamePersistentManager* m_Resources = nullptr;

private:
    int m_SavedTextureLimit = 0;
};

// The position of vertex index of a draw (its first three floats).
Vector3f DrawnPosition(const RecordingDynamicVBO::Chunk& draw, int index);
// The first texture coordinate of vertex index of a draw of channels 9 or 13.
Vector2f DrawnUV(const RecordingDynamicVBO::Chunk& draw, int index);
