// Bindings of OrvexEngine.Camera: the main camera and the list of all
// cameras, the point and ray conversions, and the projection settings.
//
// Instance bindings resolve "this" to the camera on every call; a null or
// destroyed camera raises NullReferenceException with an empty message.
// Vectors arrive by address; the conversions return their Vector3 or ray by
// value (the platform's C ABI places the 24-byte ray through a hidden result
// address, which is the managed caller's result location).
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <type_traits>
#include <vector>

// Read in place and returned by value as the engine's own types.
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_standard_layout_v<Vector3f> && sizeof(Vector3f) == 12);
static_assert(std::is_trivially_copyable_v<Rectf> && std::is_standard_layout_v<Rectf> && sizeof(Rectf) == 16);
static_assert(std::is_trivially_copyable_v<Ray> && std::is_standard_layout_v<Ray> && sizeof(Ray) == 24);

namespace
{
Camera* AsCamera(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Camera>(self);
}

// FindMainCamera on every call: nothing is cached, so a camera disabled or
// destroyed since the last call is never handed out.
MonoObject* get_main()
{
    Orvex::Component* camera = FindMainCamera();
    return camera != nullptr ? ScriptingObjectOf(camera) : nullptr;
}

// The wrappers of one list, in list order. Entries that no longer resolve (a
// camera destroyed since the list was last updated) are left out.
void AppendCameraWrappers(const RenderManager::CameraContainer& cameras, std::vector<MonoObject*>& wrappers)
{
    for (const PPtr<Camera>& entry : cameras)
    {
        Camera* camera = entry;
        if (camera == nullptr)
            continue;
        if (MonoObject* wrapper = ScriptingObjectOf(camera))
            wrappers.push_back(wrapper);
    }
}

// On-screen cameras, then the cameras that render into textures, each list
// in its depth order; the array holds no null. The wrappers are kept alive
// by their cameras' handles while the array is made, and enter it through
// the runtime's reference store (its write barrier), one by one.
MonoArray* get_allCameras()
{
    static std::vector<MonoObject*> wrappers;
    wrappers.clear();
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        AppendCameraWrappers(manager->GetOnscreenCameras(), wrappers);
        AppendCameraWrappers(manager->GetOffscreenCameras(), wrappers);
    }
    MonoArray* array =
        mono_array_new(mono_domain_get(), GetScriptingClassTable().GetClass(kScriptingCamera), wrappers.size());
    for (std::size_t index = 0; index < wrappers.size(); ++index)
        mono_array_setref(array, index, wrappers[index]);
    wrappers.clear();
    return array;
}

// The ray through the pixel (x, y); z takes no part.
Ray INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* point)
{
    Camera* camera = AsCamera(self);
    if (camera == nullptr)
        return Ray();
    Vector3f origin;
    Vector3f direction;
    camera->ScreenPointToRay(point->x, point->y, origin, direction);
    return Ray(origin, direction);
}

Vector3f INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f* point)
{
    Camera* camera = AsCamera(self);
    return camera != nullptr ? camera->ScreenToWorldPoint(*point) : Vector3f::zero;
}

Vector3f INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f* point)
{
    Camera* camera = AsCamera(self);
    return camera != nullptr ? camera->ViewportToWorldPoint(*point) : Vector3f::zero;
}

Vector3f INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f* point)
{
    Camera* camera = AsCamera(self);
    return camera != nullptr ? camera->WorldToViewportPoint(*point) : Vector3f::zero;
}

void INTERNAL_CALL_ResetAspect(MonoObject* self)
{
    if (Camera* camera = AsCamera(self))
        camera->ResetAspect();
}

// The resets only raise flags: the matrices recompute on their next read.
void INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self)
{
    if (Camera* camera = AsCamera(self))
        camera->ResetProjectionMatrix();
}

void INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self)
{
    if (Camera* camera = AsCamera(self))
        camera->ResetWorldToCameraMatrix();
}

// Fractions of the target (0..1).
void INTERNAL_set_rect(MonoObject* self, const Rectf* rect)
{
    if (Camera* camera = AsCamera(self))
        camera->SetNormalizedViewportRect(*rect);
}

// Pixels of the target.
void INTERNAL_set_pixelRect(MonoObject* self, const Rectf* rect)
{
    if (Camera* camera = AsCamera(self))
        camera->SetScreenViewportRect(*rect);
}

// Width / height; stays until ResetAspect.
void set_aspect(MonoObject* self, float aspect)
{
    if (Camera* camera = AsCamera(self))
        camera->SetAspect(aspect);
}

void set_orthographic(MonoObject* self, std::uint8_t orthographic)
{
    if (Camera* camera = AsCamera(self))
        camera->SetOrthographic(ScriptingBoolToBool(orthographic));
}

bool get_orthographic(MonoObject* self)
{
    Camera* camera = AsCamera(self);
    return camera != nullptr && camera->GetOrthographic();
}

// Half the view height, world units.
float get_orthographicSize(MonoObject* self)
{
    Camera* camera = AsCamera(self);
    return camera != nullptr ? camera->GetOrthographicSize() : 0.0F;
}

// Vertical, degrees.
float get_fieldOfView(MonoObject* self)
{
    Camera* camera = AsCamera(self);
    return camera != nullptr ? camera->GetFov() : 0.0F;
}

// Any value is stored as it is.
void set_transparencySortMode(MonoObject* self, int mode)
{
    if (Camera* camera = AsCamera(self))
        camera->SetSortMode(mode);
}
} // namespace

void RegisterCameraBindings()
{
    AddInternalCall("OrvexEngine.Camera::get_main", &get_main);
    AddInternalCall("OrvexEngine.Camera::get_allCameras", &get_allCameras);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &INTERNAL_CALL_ScreenPointToRay);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &INTERNAL_CALL_ScreenToWorldPoint);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", &INTERNAL_CALL_ViewportToWorldPoint);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &INTERNAL_CALL_WorldToViewportPoint);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ResetAspect", &INTERNAL_CALL_ResetAspect);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix", &INTERNAL_CALL_ResetProjectionMatrix);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ResetWorldToCameraMatrix",
                    &INTERNAL_CALL_ResetWorldToCameraMatrix);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_set_rect", &INTERNAL_set_rect);
    AddInternalCall("OrvexEngine.Camera::INTERNAL_set_pixelRect", &INTERNAL_set_pixelRect);
    AddInternalCall("OrvexEngine.Camera::set_aspect", &set_aspect);
    AddInternalCall("OrvexEngine.Camera::set_orthographic", &set_orthographic);
    AddInternalCall("OrvexEngine.Camera::get_orthographic", &get_orthographic);
    AddInternalCall("OrvexEngine.Camera::get_orthographicSize", &get_orthographicSize);
    AddInternalCall("OrvexEngine.Camera::get_fieldOfView", &get_fieldOfView);
    AddInternalCall("OrvexEngine.Camera::set_transparencySortMode", &set_transparencySortMode);
}
