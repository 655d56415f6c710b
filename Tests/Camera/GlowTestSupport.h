#pragma once

// The halo and flare tests' world: the camera-render fixture with the
// built-in "Internal-Halo.shader" and "Internal-Flare.shader" made from the
// default data's own texts at their built-in resource IDs, a camera at the
// origin looking down +z (world z = -camera-space z), and readers of the
// recorded chunk's vertices.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Camera/CameraRenderTestSupport.h"

#include <string>
#include <vector>

class Shader;

// One vertex of a chunk of mask 13: position, colour, texture coordinate.
struct GlowVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u;
    float v;
};

// The text of the Shader object of that local ID in the default data's
// built-in resources file; empty when there is none.
std::string DefaultResourceShaderText(int localID);

class GlowTest : public CameraRenderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The vertices of the last chunk the device lent, as many as it released.
    std::vector<GlowVertex> ChunkVertices();
    RecordingDynamicVBO& Chunks() { return static_cast<RecordingDynamicVBO&>(m_Device.GetDynamicVBO()); }

    Camera* m_Camera = nullptr;
    Shader* m_HaloShader = nullptr;
    Shader* m_FlareShader = nullptr;
};
