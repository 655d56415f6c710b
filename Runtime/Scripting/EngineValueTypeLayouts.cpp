// The engine's value types as the engine assembly must lay them out: size
// and field offsets of each native type, checked when the assembly loads.
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Filters/Particles/Particle.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/ScriptingValueTypeLayouts.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/GUIBindingRecords.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptKeyboard.h"

#include <cstddef>
#include <mutex>

namespace
{
// The ray's fields are private: their offsets are read off an instance.
std::size_t RayFieldOffset(const Vector3f& (Ray::*getter)() const)
{
    // A default instance will do, since addresses are compared and the stored values are never
    // read. The parameter type insists on getters that return a reference: the address then
    // belongs to the member inside this ray. A getter returning by value would not match the
    // pointer type, so it is refused at compile time instead of yielding the address of a
    // temporary.
    const Ray ray;
    // Both addresses become char pointers so that the difference counts bytes, not vectors. With
    // the origin at the start of the ray and the direction right behind its three 4-byte floats,
    // the two uses below give 0 and 12. The instance is a local, but only the distance leaves the
    // function, so nothing refers to it afterwards.
    return std::size_t(reinterpret_cast<const char*>(&(ray.*getter)()) - reinterpret_cast<const char*>(&ray));
}
} // namespace

// Builds one entry per value type: the managed type's name, the native size in bytes, then pairs
// of managed field name and native byte offset. Nothing is compared here, so the entries have to
// be in place before the engine assembly loads. The bindings read and write these structs as raw
// bytes without converting fields, hence a native struct and its managed twin must change
// together. The quoted names are the managed ones and may differ from the native member beside
// them: m_InTangent is matched with inSlope, and mat with material.
void RegisterEngineValueTypeLayouts()
{
    // The flag must be static: a fresh one per call would let the table be added again each time.
    // It belongs to this function alone, so entries added elsewhere are not covered by it.
    static std::once_flag once;
    // Repeated calls add nothing, which keeps a type from being entered twice through this
    // function. A caller on another thread waits until the first has finished, so the table is
    // complete whenever this returns. If the lambda left by an exception, the flag would stay
    // unset and the next call would run it again.
    std::call_once(once,
                   []
                   {
                       // Counts offsets in elements where a field lies inside an array or a
                       // matrix. In the column-major matrix the element in row r and column c sits
                       // at (r + 4 * c) * kFloat: m10 at 4 bytes, m01 at 16, m02 at 32 and m33 at
                       // 15 * 4 = 60, the last float of 64 bytes. A managed matrix stored by rows
                       // would have m01 at 4 and so disagree. For BoneWeight the first and the
                       // last of four weights are listed, 3 * 4 = 12 bytes apart, and the bone
                       // indices likewise.
                       constexpr std::size_t kFloat = sizeof(float);
                       // Most offsets come from offsetof, so padding is accounted for. In
                       // TextureDrawArgs the 16-byte rectangle puts texture at 16, with 8-byte
                       // references sourceRect follows at 24, the borders at 40 to 52 and color at
                       // 56; four bytes of padding then push mat to 64, for a size of 72. Two
                       // entries are written by hand and must be kept right by hand: Color32
                       // assumes one byte per channel in the order r, g, b, a, and Bounds assumes
                       // that the extents follow the center directly.
                       AddScriptingValueTypeLayouts({
                           {"Vector2", sizeof(Vector2f), {{"x", offsetof(Vector2f, x)}, {"y", offsetof(Vector2f, y)}}},
                           {"Vector3",
                            sizeof(Vector3f),
                            {{"x", offsetof(Vector3f, x)}, {"y", offsetof(Vector3f, y)}, {"z", offsetof(Vector3f, z)}}},
                           {"Vector4",
                            sizeof(Vector4f),
                            {{"x", offsetof(Vector4f, x)},
                             {"y", offsetof(Vector4f, y)},
                             {"z", offsetof(Vector4f, z)},
                             {"w", offsetof(Vector4f, w)}}},
                           {"Quaternion",
                            sizeof(Quaternionf),
                            {{"x", offsetof(Quaternionf, x)},
                             {"y", offsetof(Quaternionf, y)},
                             {"z", offsetof(Quaternionf, z)},
                             {"w", offsetof(Quaternionf, w)}}},
                           {"Rect",
                            sizeof(Rectf),
                            {{"m_XMin", offsetof(Rectf, x)},
                             {"m_YMin", offsetof(Rectf, y)},
                             {"m_Width", offsetof(Rectf, width)},
                             {"m_Height", offsetof(Rectf, height)}}},
                           {"Color",
                            sizeof(ColorRGBAf),
                            {{"r", offsetof(ColorRGBAf, r)},
                             {"g", offsetof(ColorRGBAf, g)},
                             {"b", offsetof(ColorRGBAf, b)},
                             {"a", offsetof(ColorRGBAf, a)}}},
                           {"Color32", sizeof(ColorRGBA32), {{"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}}},
                           // Column-major.
                           {"Matrix4x4",
                            sizeof(Matrix4x4f),
                            {{"m00", 0},
                             {"m10", kFloat},
                             {"m20", 2 * kFloat},
                             {"m30", 3 * kFloat},
                             {"m01", 4 * kFloat},
                             {"m02", 8 * kFloat},
                             {"m03", 12 * kFloat},
                             {"m33", 15 * kFloat}}},
                           {"Bounds", sizeof(AABB), {{"m_Center", 0}, {"m_Extents", sizeof(Vector3f)}}},
                           {"BoneWeight",
                            sizeof(BoneInfluence),
                            {{"m_Weight0", offsetof(BoneInfluence, weight)},
                             {"m_Weight3", offsetof(BoneInfluence, weight) + 3 * kFloat},
                             {"m_BoneIndex0", offsetof(BoneInfluence, boneIndex)},
                             {"m_BoneIndex3", offsetof(BoneInfluence, boneIndex) + 3 * sizeof(int)}}},
                           {"Keyframe",
                            sizeof(Keyframe),
                            {{"m_Time", offsetof(Keyframe, time)},
                             {"m_Value", offsetof(Keyframe, value)},
                             {"m_InTangent", offsetof(Keyframe, inSlope)},
                             {"m_OutTangent", offsetof(Keyframe, outSlope)}}},
                           {"Resolution",
                            sizeof(ScreenResolution),
                            {{"m_Width", offsetof(ScreenResolution, width)},
                             {"m_Height", offsetof(ScreenResolution, height)},
                             {"m_RefreshRate", offsetof(ScreenResolution, refreshRate)}}},
                           {"Particle",
                            sizeof(Particle),
                            {{"m_Position", offsetof(Particle, position)},
                             {"m_Velocity", offsetof(Particle, velocity)},
                             {"m_Size", offsetof(Particle, size)},
                             {"m_Rotation", offsetof(Particle, rotation)},
                             {"m_AngularVelocity", offsetof(Particle, angularVelocity)},
                             {"m_Energy", offsetof(Particle, energy)},
                             {"m_StartEnergy", offsetof(Particle, startEnergy)},
                             {"m_Color", offsetof(Particle, color)}}},
                           // The collider first: a reference out of place is the
                           // mismatch the collector cannot survive, so it is named
                           // before any value it pushed along.
                           {"RaycastHit",
                            sizeof(RaycastHit),
                            {{"m_Collider", offsetof(RaycastHit, collider)},
                             {"m_Point", offsetof(RaycastHit, point)},
                             {"m_Normal", offsetof(RaycastHit, normal)},
                             {"m_FaceID", offsetof(RaycastHit, faceID)},
                             {"m_Distance", offsetof(RaycastHit, distance)},
                             {"m_UV", offsetof(RaycastHit, uv)}}},
                           // The first bytes of the platform's touch slot.
                           {"Touch",
                            sizeof(Touch),
                            {{"fingerNumber", offsetof(Touch, fingerId)},
                             {"position", offsetof(Touch, position)},
                             {"pointDelta", offsetof(Touch, deltaPosition)},
                             {"deltaTime", offsetof(Touch, deltaTime)},
                             {"taps", offsetof(Touch, tapCount)},
                             {"phase", offsetof(Touch, phase)}}},
                           // The ray the camera bindings return by value.
                           {"RayLine",
                            sizeof(Ray),
                            {{"m_Origin", RayFieldOffset(&Ray::GetOrigin)},
                             {"m_Direction", RayFieldOffset(&Ray::GetDirection)}}},
                           // The GUI's drawing records: 8-byte references.
                           {"TextureDrawArgs",
                            sizeof(TextureDrawArgs),
                            {{"screenRect", offsetof(TextureDrawArgs, screenRect)},
                             {"texture", offsetof(TextureDrawArgs, texture)},
                             {"sourceRect", offsetof(TextureDrawArgs, sourceRect)},
                             {"leftBorder", offsetof(TextureDrawArgs, leftBorder)},
                             {"rightBorder", offsetof(TextureDrawArgs, rightBorder)},
                             {"topBorder", offsetof(TextureDrawArgs, topBorder)},
                             {"bottomBorder", offsetof(TextureDrawArgs, bottomBorder)},
                             {"color", offsetof(TextureDrawArgs, color)},
                             {"mat", offsetof(TextureDrawArgs, material)}}},
                           {"GUIStyleDrawArgs",
                            sizeof(GUIStyleDrawArgs),
                            {{"image", offsetof(GUIStyleDrawArgs, image)},
                             {"style", offsetof(GUIStyleDrawArgs, style)},
                             {"position", offsetof(GUIStyleDrawArgs, position)}}},
                           {"GUIStyleSelectionDrawArgs",
                            sizeof(GUIStyleSelectionDrawArgs),
                            {{"style", offsetof(GUIStyleSelectionDrawArgs, style)},
                             {"image", offsetof(GUIStyleSelectionDrawArgs, image)},
                             {"position", offsetof(GUIStyleSelectionDrawArgs, position)},
                             {"firstPos", offsetof(GUIStyleSelectionDrawArgs, firstPos)},
                             {"lastPos", offsetof(GUIStyleSelectionDrawArgs, lastPos)},
                             {"cursorColor", offsetof(GUIStyleSelectionDrawArgs, cursorColor)},
                             {"selectionColor", offsetof(GUIStyleSelectionDrawArgs, selectionColor)}}},
                           {"KeyboardOpenArguments",
                            sizeof(KeyboardOpenArguments),
                            {{"text", offsetof(KeyboardOpenArguments, text)},
                             {"hintText", offsetof(KeyboardOpenArguments, hintText)},
                             {"layoutKind", offsetof(KeyboardOpenArguments, layoutKind)},
                             {"autocorrection", offsetof(KeyboardOpenArguments, autocorrection)},
                             {"multiline", offsetof(KeyboardOpenArguments, multiline)},
                             {"secure", offsetof(KeyboardOpenArguments, secure)},
                             {"alert", offsetof(KeyboardOpenArguments, alert)}}},
                           // What OnSerializeNetworkView receives.
                           {"NetworkViewID",
                            sizeof(NetworkViewID),
                            {{"m_LevelPrefix", offsetof(NetworkViewID, m_LevelPrefix)},
                             {"m_ID", offsetof(NetworkViewID, m_ID)},
                             {"m_Type", offsetof(NetworkViewID, m_Type)}}},
                           {"NetworkMessageInfo",
                            sizeof(NetworkMessageInfo),
                            {{"m_TimeStamp", offsetof(NetworkMessageInfo, timestamp)},
                             {"m_Sender", offsetof(NetworkMessageInfo, sender)},
                             {"m_ViewID", offsetof(NetworkMessageInfo, viewID)}}},
                       });
                   });
}
