// The camera bindings called from C# in a running player, on scenes of the
// test's own: the main camera and the camera list, the conversions against
// the native camera, the projection settings and the resets, and what a
// destroyed camera raises.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingValueTypeLayouts.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/Mono/ScriptChecks.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

namespace
{
// Handed to gChecks, so the script methods named in the tests below are looked up through this
// assembly.
const char kScripts[] = "CameraScripts.dll";
// The tag that Main and GetMainCamera are expected to look for. The cases below also use tag 1 and
// the default 0 to show that other tags are passed over.
const UInt16 kMainCameraTag = 5;

// Gives each test body a process and a running player of its own. Cameras, the window rect and the
// render manager's lists are global to the player, so without this one test's scene would show up
// in the next.
void RunInPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            // A failed assertion returns from this lambda, so the body does not run when the
            // player could not start.
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Cameras/Data/ScriptCameras"));
            body();
        });
}

// Built during static initialization, before a player exists. Its calls are therefore made only
// inside the bodies given to RunInPlayer.
const ScriptChecks gChecks(kScripts);

// Compares the stored bytes and not the values: 0.0 and -0.0 count as different, and two NaNs with
// the same bits count as equal. It suits results that must come from the very same computation.
bool SameBits(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// For failure messages only. The stream prints six significant digits by default, so two vectors
// that fail SameBits may still print alike.
std::string VectorText(const Vector3f& v)
{
    std::ostringstream text;
    text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

// The defaults describe an enabled on-screen camera at depth 0 on an active game object without
// the main camera tag. Designated initializers have to follow the declaration order, so reordering
// these fields breaks the calls below.
struct CameraSetup
{
    UInt16 tag = 0;
    float depth = 0.0F;
    RenderTexture* target = nullptr;
    bool enabled = true;
    bool gameObjectActive = true;
};

// A camera on a game object of its own with a Transform; depth and target are
// set before it is enabled, so the render manager sorts it in by them.
Camera& MakeCamera(const char* name, const CameraSetup& setup = {})
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    // Reset comes before the name, the tag and the components, so that whatever it sets cannot
    // overwrite them.
    gameObject->Reset();
    gameObject->SetName(name);
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    EXPECT_EQ(error, "");
    Camera& camera = *static_cast<Camera*>(AddComponentUnchecked(*gameObject, kClassIDCamera, nullptr, nullptr));
    gameObject->SetTag(setup.tag);
    camera.SetDepth(setup.depth);
    camera.SetTargetTexture(PPtr<RenderTexture>(setup.target));
    camera.SetEnabled(setup.enabled);
    // Activation is the last step, after the tag and the camera's own settings are in place. With
    // gameObjectActive false the camera keeps its enabled flag but sits on a game object that was
    // never activated, which is the state one of the main camera cases needs.
    if (setup.gameObjectActive)
        gameObject->Activate();
    return camera;
}

RenderTexture* MakeRenderTexture(int width, int height)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(kClassIDRenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    // Reset goes first, so the size set after it is the one that stays.
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    return texture;
}

// Destroys the whole game object, so the Transform goes with the camera. The reference passed in
// dangles afterwards: callers that still need the instance ID or the wrapper must fetch it
// beforehand.
void DestroyCamera(Camera& camera)
{
    DestroyObjectImmediate(&camera.GetGameObject(), true);
}

// The cameras of a managed array, in order; a null element shows as null.
std::vector<Object*> CamerasOf(MonoObject* array)
{
    std::vector<Object*> cameras;
    MonoArray* elements = reinterpret_cast<MonoArray*>(array);
    // An ASSERT cannot be used in a function that returns a value, so the null array is reported
    // here and the next check leaves with an empty list instead of reading through it.
    EXPECT_NE(elements, nullptr);
    if (elements == nullptr)
        return cameras;
    for (uintptr_t index = 0; index < mono_array_length(elements); ++index)
        cameras.push_back(ScriptingObjectToObject<Camera>(mono_array_get(elements, MonoObject*, index)));
    return cameras;
}

TEST(CameraBindingTest, MainIsTheFirstEnabledCameraOfTheActiveGameObjectsTaggedMainCamera)
{
    RunInPlayer(
        []
        {
            struct Case
            {
                const char* name;
                // Builds the scene and gives the expected main camera.
                std::function<Camera*(std::vector<Camera*>&)> scene;
            };
            // Each scene puts the cameras it makes into the vector for the loop to destroy, and
            // returns the one expected as main, or null when none qualifies.
            const Case cases[] = {
                {"one tagged enabled camera", [](std::vector<Camera*>& made)
                 { return made.emplace_back(&MakeCamera("A", {.tag = kMainCameraTag})); }},
                {"the only tagged camera disabled",
                 [](std::vector<Camera*>& made)
                 {
                     made.push_back(&MakeCamera("A", {.tag = kMainCameraTag, .enabled = false}));
                     return nullptr;
                 }},
                {"two tagged, the first disabled",
                 [](std::vector<Camera*>& made)
                 {
                     // The disabled camera is made first, so a lookup that stopped at the first
                     // tagged camera would give A or null and not B.
                     made.push_back(&MakeCamera("A", {.tag = kMainCameraTag, .enabled = false}));
                     return made.emplace_back(&MakeCamera("B", {.tag = kMainCameraTag}));
                 }},
                {"tagged on an inactive game object, enabled but tagged otherwise",
                 [](std::vector<Camera*>& made)
                 {
                     // Each of the three misses one condition: A has the tag but an inactive game
                     // object, while B with tag 1 and C with tag 0 are enabled on active ones.
                     made.push_back(&MakeCamera("A", {.tag = kMainCameraTag, .gameObjectActive = false}));
                     made.push_back(&MakeCamera("B", {.tag = 1}));
                     made.push_back(&MakeCamera("C"));
                     return nullptr;
                 }},
            };
            for (const Case& c : cases)
            {
                std::vector<Camera*> made;
                Camera* expected = c.scene(made);
                // The wrappers are compared by address, so the script must get the very managed
                // object bound to the camera and not another one that stands for it.
                MonoObject* expectedWrapper = expected != nullptr ? ScriptingObjectOf(expected) : nullptr;
                EXPECT_EQ(gChecks.Call("Main"), expectedWrapper) << c.name;
                EXPECT_EQ(gChecks.Call("GetMainCamera"), expectedWrapper) << c.name;
                // The next case starts without these cameras. A tagged one left over could be
                // found as its main camera.
                for (Camera* camera : made)
                    DestroyCamera(*camera);
            }

            // Destroyed during the frame: the next read finds nothing, and
            // the wrapper the script kept counts as null.
            Camera& main = MakeCamera("Main", {.tag = kMainCameraTag});
            MonoObject* kept = gChecks.Call("Main");
            // Stops the test on a mismatch, because the checks after the destruction mean
            // something only if kept is this camera's wrapper.
            ASSERT_EQ(kept, ScriptingObjectOf(&main));
            DestroyCamera(main);
            EXPECT_EQ(gChecks.Call("Main"), nullptr);
            // kept is still a real managed object here, unlike the plain null that Main now
            // returns. The script has to recognise it as dead through its lost native camera.
            EXPECT_FALSE(gChecks.Value<bool>("IsLive", {kept}));
            EXPECT_TRUE(gChecks.Value<bool>("EqualsNull", {kept}));
        });
}

TEST(CameraBindingTest, AllCamerasListsOnScreenThenTextureCamerasByDepthWithoutDeadOnes)
{
    RunInPlayer(
        []
        {
            RenderTexture* texture = MakeRenderTexture(64, 32);
            // The cameras are made in the depth order 2, 5, -1, 0.5, 1, 0, so a list in creation
            // order would not pass.
            Camera& onScreenLate = MakeCamera("OnScreen 2", {.depth = 2.0F});
            Camera& textureLate = MakeCamera("Texture 5", {.depth = 5.0F, .target = texture});
            Camera& onScreenEarly = MakeCamera("OnScreen -1", {.depth = -1.0F});
            MakeCamera("Disabled", {.depth = 0.5F, .enabled = false});
            Camera& textureEarly = MakeCamera("Texture 1", {.depth = 1.0F, .target = texture});
            Camera& onScreenMiddle = MakeCamera("OnScreen 0", {.depth = 0.0F});
            // The on-screen cameras come first at depths -1, 0 and 2, then the texture cameras at
            // 1 and 5. Texture 1 follows OnScreen 2 although its depth is lower, so depth sorts
            // within each group and not across them. The disabled camera at 0.5 is left out.
            EXPECT_EQ(CamerasOf(gChecks.Call("All")), (std::vector<Object*>{&onScreenEarly, &onScreenMiddle, &onScreenLate,
                                                                    &textureEarly, &textureLate}));

            // Destroyed inside a camera loop: the lists still hold the entry
            // until the loop ends, and it no longer resolves.
            RenderManager& manager = GetRenderManager();
            // Must be set before the destruction: while it is on, the manager puts off changes to
            // its camera lists.
            manager.SetInsideRenderOrCull(true);
            // Read now, because the reference is no longer usable once the camera is destroyed.
            const InstanceID deadID = onScreenMiddle.GetInstanceID();
            DestroyCamera(onScreenMiddle);
            bool listed = false;
            for (const PPtr<Camera>& entry : manager.GetOnscreenCameras())
                listed = listed || entry.GetInstanceID() == deadID;
            // Confirms that the dead entry really is in the list. Otherwise the next check would
            // pass without showing that the binding skips entries that no longer resolve.
            EXPECT_TRUE(listed);
            EXPECT_EQ(CamerasOf(gChecks.Call("All")),
                      (std::vector<Object*>{&onScreenEarly, &onScreenLate, &textureEarly, &textureLate}));
            // The flag is cleared before the pending changes are applied, so the removal put off
            // above takes place and the lists are settled for the last check.
            manager.SetInsideRenderOrCull(false);
            manager.ApplyPendingCameraChanges();

            // Destroyed outside a loop: gone at once.
            DestroyCamera(textureEarly);
            EXPECT_EQ(CamerasOf(gChecks.Call("All")), (std::vector<Object*>{&onScreenEarly, &onScreenLate, &textureLate}));
        });
}

TEST(CameraBindingTest, ConversionsGiveTheNativeCamerasResultsBitForBit)
{
    RunInPlayer(
        []
        {
            // The ray crosses as the engine's own type: its layout is
            // checked when the engine assembly loads.
            bool rayChecked = false;
            for (const ScriptingValueTypeLayout& layout : GetScriptingValueTypeLayouts())
                rayChecked = rayChecked || std::string(layout.managedName) == "RayLine";
            // Both checks are needed: a type missing from the layout table would never be
            // compared, and so would not be reported as a mismatch.
            EXPECT_TRUE(rayChecked);
            EXPECT_FALSE(GetMonoManager().HasValueTypeLayoutMismatch());

            GetRenderManager().SetWindowRect(Rectf(0.0F, 0.0F, 480.0F, 320.0F));
            Camera& camera = MakeCamera("Eye");
            camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(1.0F, 2.0F, -10.0F));
            // An off-centre rect, so a conversion that forgot its offset would show. In the 480 by
            // 320 window it covers x from 120 to 360 and y from 32 to 256, and the three screen
            // points below lie inside it.
            camera.SetNormalizedViewportRect(Rectf(0.25F, 0.1F, 0.5F, 0.7F));
            MonoObject* wrapper = ScriptingObjectOf(&camera);

            for (const bool orthographic : {false, true})
            {
                SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
                camera.SetOrthographic(orthographic);
                camera.SetOrthographicSize(4.0F);
                const Vector3f screenPoints[] = {
                    {130.0F, 40.0F, 5.0F}, {240.0F, 160.0F, 0.5F}, {350.0F, 250.0F, 30.0F}};
                for (Vector3f point : screenPoints)
                {
                    SCOPED_TRACE(VectorText(point));
                    // Screen to world and back through the viewport.
                    const Vector3f world = gChecks.Value<Vector3f>("ScreenToWorldPoint", {wrapper, &point});
                    const Vector3f nativeWorld = camera.ScreenToWorldPoint(point);
                    EXPECT_TRUE(SameBits(&world, &nativeWorld, sizeof(Vector3f))) << VectorText(world);
                    // The argument list needs a mutable address and world is const, so a copy is
                    // passed.
                    Vector3f worldArgument = world;
                    const Vector3f viewport = gChecks.Value<Vector3f>("WorldToViewportPoint", {wrapper, &worldArgument});
                    // The native call starts from the script's own result. Both sides then have
                    // identical input, and a difference in bits can come only from this one
                    // conversion.
                    const Vector3f nativeViewport = camera.WorldToViewportPoint(world);
                    EXPECT_TRUE(SameBits(&viewport, &nativeViewport, sizeof(Vector3f))) << VectorText(viewport);
                    // The direct conversion is the reference for the trip through world space.
                    // Rounding on the way rules out an exact match, so these checks use
                    // tolerances. For the middle point x is (240 - 120) / 240 = 0.5.
                    const Vector3f expectedViewport = camera.ScreenToViewportPoint(point);
                    EXPECT_NEAR(viewport.x, expectedViewport.x, 1e-4F);
                    EXPECT_NEAR(viewport.y, expectedViewport.y, 1e-4F);
                    // Screen and viewport points share the same z, the distance from the camera,
                    // so it should survive the trip unchanged but for rounding.
                    EXPECT_NEAR(viewport.z, point.z, 1e-3F);
                    Vector3f viewportArgument = viewport;
                    const Vector3f back = gChecks.Value<Vector3f>("ViewportToWorldPoint", {wrapper, &viewportArgument});
                    const Vector3f nativeBack = camera.ViewportToWorldPoint(viewport);
                    EXPECT_TRUE(SameBits(&back, &nativeBack, sizeof(Vector3f))) << VectorText(back);

                    // The ray ignores z.
                    Vector3f origin;
                    Vector3f direction;
                    // The native call takes no z at all, so one expected ray serves for the three
                    // z values passed from the script.
                    camera.ScreenPointToRay(point.x, point.y, origin, direction);
                    const Ray nativeRay(origin, direction);
                    for (const float z : {0.0F, point.z, -100.0F})
                    {
                        Vector3f rayPoint(point.x, point.y, z);
                        const Ray ray = gChecks.Value<Ray>("ScreenPointToRay", {wrapper, &rayPoint});
                        EXPECT_TRUE(SameBits(&ray, &nativeRay, sizeof(Ray))) << z;
                    }
                }
            }
        });
}

TEST(CameraBindingTest, AspectAndMatrixResetsReturnToWhatTheSettingsGive)
{
    RunInPlayer(
        []
        {
            RenderManager& manager = GetRenderManager();
            manager.SetWindowRect(Rectf(0.0F, 0.0F, 480.0F, 320.0F));
            Camera& camera = MakeCamera("Eye");
            camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(3.0F, 0.0F, -4.0F));
            MonoObject* wrapper = ScriptingObjectOf(&camera);

            // An explicit aspect stays through a window change; after the
            // reset the aspect follows the pixel rect again.
            float aspect = 2.5F;
            gChecks.Call("SetAspect", {wrapper, &aspect});
            // This window would give 300 / 200 = 1.5, so reading 2.5 shows that the explicit
            // aspect held.
            manager.SetWindowRect(Rectf(0.0F, 0.0F, 300.0F, 200.0F));
            EXPECT_EQ(camera.GetAspect(), 2.5F);
            gChecks.Call("ResetAspect", {wrapper});
            EXPECT_EQ(camera.GetAspect(), 1.5F);
            // The first two windows both have the aspect 1.5. This one gives 200 / 400 = 0.5,
            // which a value left over from before could not match. Both ratios are exact in
            // binary, so plain equality works.
            manager.SetWindowRect(Rectf(0.0F, 0.0F, 200.0F, 400.0F));
            EXPECT_EQ(camera.GetAspect(), 0.5F);

            // Explicit matrices set natively; the resets bring the implicit
            // ones back on the next read.
            const Matrix4x4f implicitProjection = camera.GetProjectionMatrix();
            const Matrix4x4f implicitView = camera.GetWorldToCameraMatrix();
            Matrix4x4f explicitMatrix;
            explicitMatrix.SetIdentity();
            // Identity with one translation entry, which matches neither implicit matrix, so a
            // reset that did nothing would be noticed.
            explicitMatrix.Get(0, 3) = 7.0F;
            camera.SetProjectionMatrix(explicitMatrix);
            camera.SetWorldToCameraMatrix(explicitMatrix);
            // Without explicit matrices in place the resets would have nothing to undo, so a
            // failure here ends the test.
            ASSERT_TRUE(SameBits(&camera.GetProjectionMatrix(), &explicitMatrix, sizeof(Matrix4x4f)));
            ASSERT_TRUE(SameBits(&camera.GetWorldToCameraMatrix(), &explicitMatrix, sizeof(Matrix4x4f)));
            gChecks.Call("ResetProjectionMatrix", {wrapper});
            EXPECT_TRUE(camera.IsImplicitProjectionMatrix());
            EXPECT_TRUE(SameBits(&camera.GetProjectionMatrix(), &implicitProjection, sizeof(Matrix4x4f)));
            // Resetting the projection must leave the view matrix explicit. The two resets are
            // independent, which is why they are called and checked one after the other.
            EXPECT_TRUE(SameBits(&camera.GetWorldToCameraMatrix(), &explicitMatrix, sizeof(Matrix4x4f)));
            gChecks.Call("ResetWorldToCameraMatrix", {wrapper});
            EXPECT_TRUE(camera.IsImplicitWorldToCameraMatrix());
            EXPECT_TRUE(SameBits(&camera.GetWorldToCameraMatrix(), &implicitView, sizeof(Matrix4x4f)));
        });
}

TEST(CameraBindingTest, ProjectionSettingsReadAndWriteTheCamera)
{
    RunInPlayer(
        []
        {
            GetRenderManager().SetWindowRect(Rectf(0.0F, 0.0F, 480.0F, 320.0F));
            Camera& camera = MakeCamera("Eye");
            MonoObject* wrapper = ScriptingObjectOf(&camera);
            camera.SetOrthographicSize(3.25F);
            camera.SetFov(47.5F);

            // The orthographic switch changes what a viewport point becomes.
            Vector3f corner(1.0F, 1.0F, 10.0F);
            bool orthographic = true;
            gChecks.Call("SetOrthographic", {wrapper, &orthographic});
            EXPECT_TRUE(camera.GetOrthographic());
            // The script prints floats as the hex of their bits, which makes the comparison exact:
            // 3.25 is 40500000 and 47.5 is 423e0000. The part after the bar repeats the switch and
            // the field of view.
            EXPECT_EQ(gChecks.Text("Reads", {wrapper}), "True 40500000 423e0000 | True 423e0000");
            const Vector3f orthographicCorner = gChecks.Value<Vector3f>("ViewportToWorldPoint", {wrapper, &corner});
            // Half the view height is the orthographic size at any distance.
            EXPECT_NEAR(orthographicCorner.y, 3.25F, 1e-4F);
            orthographic = false;
            gChecks.Call("SetOrthographic", {wrapper, &orthographic});
            EXPECT_EQ(gChecks.Text("Reads", {wrapper}), "False 40500000 423e0000 | False 423e0000");
            const Vector3f perspectiveCorner = gChecks.Value<Vector3f>("ViewportToWorldPoint", {wrapper, &corner});
            // Dividing by 360 halves the angle and turns it into radians in one step. Half of 47.5
            // degrees is 23.75, whose tangent is about 0.44, so the corner lies about 4.4 above
            // the axis at distance 10.
            EXPECT_NEAR(perspectiveCorner.y, 10.0F * std::tan(47.5F * 3.14159265F / 360.0F), 1e-3F);

            // Rects: fractions and pixels of the window.
            Rectf fractions(0.5F, 0.0F, 0.5F, 0.5F);
            gChecks.Call("SetRect", {wrapper, &fractions});
            EXPECT_EQ(camera.GetNormalizedViewportRect(), fractions);
            // Half of 480 is 240 and half of 320 is 160, so the rect starts at x 240.
            EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(240.0F, 0.0F, 240.0F, 160.0F));
            Rectf pixels(120.0F, 80.0F, 240.0F, 160.0F);
            gChecks.Call("SetPixelRect", {wrapper, &pixels});
            // The pixel rect is divided by the window size: 120 / 480 and 80 / 320 give 0.25, 240
            // / 480 and 160 / 320 give 0.5. These fractions are exact in binary, so equality needs
            // no tolerance.
            EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0.25F, 0.25F, 0.5F, 0.5F));

            // The sort mode is stored as given.
            for (int mode : {2, 0, -7, 1 << 30})
            {
                gChecks.Call("SetTransparencySortMode", {wrapper, &mode});
                EXPECT_EQ(camera.GetSortMode(), mode);
            }
        });
}

TEST(CameraBindingTest, ADestroyedCameraRaisesFromEveryInstanceMemberAndTheCallerCarriesOn)
{
    RunInPlayer(
        []
        {
            Camera& camera = MakeCamera("Eye");
            // Fetched while the camera is alive, because afterwards there is no native object to
            // ask for its wrapper.
            MonoObject* wrapper = ScriptingObjectOf(&camera);
            DestroyCamera(camera);
            // The script tries the members one after another and writes a line of the form
            // name=outcome for each, then a closing line "end".
            std::istringstream lines(gChecks.Text("EachInstanceMember", {wrapper}));
            std::string line;
            int raised = 0;
            while (std::getline(lines, line) && line != "end")
            {
                // If a line has no equals sign, find gives npos and adding 1 wraps to 0, so the
                // whole line is compared and fails with its text shown.
                EXPECT_EQ(line.substr(line.find('=') + 1), "NullReferenceException()") << line;
                ++raised;
            }
            // The loop also stops when the text runs out. Only a closing "end" shows that the
            // script got through its list after the exceptions.
            EXPECT_EQ(line, "end");
            // Guards against members missing from the script's list, which the loop alone would
            // not notice. It has to change together with that list.
            EXPECT_EQ(raised, 15);

            // A float getter through a null reference raises before native
            // code runs: the runtime's own message, not the bindings' empty
            // one.
            const std::string outcome = gChecks.Text("NullFieldOfView");
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test.
            EXPECT_EQ(outcome.rfind("NullReferenceException(", 0), 0u) << outcome;
            EXPECT_NE(outcome, "NullReferenceException()");
        });
}
} // namespace
