#pragma once

class Camera;
namespace Orvex
{
class GameObject;
class Material;
} // namespace Orvex

// The skybox component (class ID 45) a camera's game object may carry in
// place of the render settings' skybox. The class registry holds no such
// class, so no game object carries one and the lookup finds nothing.
class Skybox
{
public:
    // The material of an enabled skybox component of gameObject, or null.
    static Orvex::Material* GetMaterial(const Orvex::GameObject& gameObject);
};

// Draws material as a cube around camera: the cube is scaled by the far
// plane and centred on the camera, under a projection whose far plane lies
// at infinity. A six-pass first subshader draws face i with pass i; any
// other pass count draws the whole cube once per pass, the positions
// doubling as cube-map directions. The device matrices are restored. A null
// material draws nothing.
void RenderSkyboxMaterial(Orvex::Material* material, const Camera& camera);
