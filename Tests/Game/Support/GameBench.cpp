/*
 * Runs the game's player inside a test process and drives it one frame at a time on a clock that
 * the bench sets itself. Managed fixture classes build scenes and report their state: the bench
 * calls their static methods by name, and they reach native engine state through the internal
 * calls registered here. Starting comes first and happens once per process, since the clock, the
 * platform root, the scripting runtime and the engine are shared by all tests in it. A frame then
 * advances the clock, opens the touch frame and runs the player loop, in that order. Waiting
 * helpers repeat such frames until a condition holds or a frame limit is reached.
 */
#include "Tests/Game/Support/GameBench.h"

#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Looked up by this name among the engine's loaded assemblies, and used as the file name when the
// bench has to open the assembly itself.
const char kFixtureAssembly[] = "GameBenchFixtures.dll";
const char kGameAssembly[] = "GameScripts.dll";
// A fixture class in the global namespace. Its static Take method backs TakeJournal, and its
// absence from the loaded assemblies tells the start that the data carries no fixtures.
const char kJournalClass[] = "Journal";
// RunFramesUntil's guard against a true hang, in wall seconds: its bound is
// frames, and no loaded machine makes its frames last this long.
constexpr double kFrameWaitHangGuardSeconds = 5.0 * 60.0;

// The hooks in this namespace are called from managed code, so parameter and return types have to
// keep matching the managed extern declarations: Mono does not compare the two. A bool arrives as
// the one-byte MonoBoolean.
void SetTrigger(MonoObject* collider, MonoBoolean trigger)
{
    // The hooks test the conversion's result for null, so a setter without a native object changes
    // nothing and a getter gives its default.
    if (Collider* native = ScriptingObjectToObjectOrRaise<Collider>(collider))
        native->SetIsTrigger(trigger != 0);
}

// Clears the link from the component's side only; nothing here asks the game object to drop the
// component. Fixtures use it to put a component into the state of having no game object.
void BreakGameObjectLink(MonoObject* component)
{
    if (Orvex::Component* native = ScriptingObjectToObjectOrRaise<Orvex::Component>(component))
        native->SetGameObjectInternal(nullptr);
}

void SetFieldOfView(MonoObject* camera, float degrees)
{
    if (Camera* native = ScriptingObjectToObjectOrRaise<Camera>(camera))
        native->SetFov(degrees);
}

void SetOrthographicSize(MonoObject* camera, float size)
{
    if (Camera* native = ScriptingObjectToObjectOrRaise<Camera>(camera))
        native->SetOrthographicSize(size);
}

void GetBoxCenter(MonoObject* box, Vector3f* center)
{
    if (BoxCollider* native = ScriptingObjectToObjectOrRaise<BoxCollider>(box))
        *center = native->GetCenter();
}

int GetMeshColliderMeshID(MonoObject* collider)
{
    MeshCollider* native = ScriptingObjectToObjectOrRaise<MeshCollider>(collider);
    // The ID lets a fixture compare meshes without holding a native pointer; a missing collider
    // gives 0.
    return native != nullptr ? native->GetSharedMesh().GetInstanceID() : 0;
}

MonoBoolean IsMeshColliderConvex(MonoObject* collider)
{
    MeshCollider* native = ScriptingObjectToObjectOrRaise<MeshCollider>(collider);
    // The conditional applies to the whole conjunction, so a missing collider reads as not convex.
    return native != nullptr && native->GetConvex() ? 1 : 0;
}

// As the physics kit holds it; the origin for a body without an actor.
void GetCenterOfMass(MonoObject* body, Vector3f* center)
{
    *center = Vector3f(0.0F, 0.0F, 0.0F);
    Rigidbody* native = ScriptingObjectToObjectOrRaise<Rigidbody>(body);
    // The kit gives the centre in the actor's own frame, so this is an offset from the body and
    // not a point in the world.
    if (native != nullptr && native->GetActor() != nullptr)
        *center = GetPhysicsSDK()->getCMassLocalPosition(native->GetActor());
}

MonoBoolean UsesGravity(MonoObject* body)
{
    const Rigidbody* native = ScriptingObjectToObjectOrRaise<Rigidbody>(body);
    return native != nullptr && native->GetUseGravity() ? 1 : 0;
}

// A new sphere collider on the game object, also beside one it has: the
// engine's AddComponent takes one collider of a class per object, while
// loaded scenes may hold several (a well's range and its solid core).
MonoObject* AddSphereCollider(MonoObject* gameObject)
{
    Orvex::GameObject* native = ScriptingObjectToObjectOrRaise<Orvex::GameObject>(gameObject);
    if (native == nullptr)
        return nullptr;
    std::string error;
    // A failure reaches the fixture as a null collider; the error text goes no further than this
    // function.
    Orvex::Component* sphere = AddComponentUnchecked(*native, kClassIDSphereCollider, nullptr, &error);
    return sphere != nullptr ? ScriptingObjectOf(sphere) : nullptr;
}

MonoBoolean IsPlaying(MonoObject* source)
{
    const AudioSource* native = ScriptingObjectToObjectOrRaise<AudioSource>(source);
    return native != nullptr && native->IsPlaying();
}

// The one-shots of the clip the source holds (started and not yet released),
// with the volume scale of the last of them (0 without any).
int CountOneShots(MonoObject* source, MonoObject* clip, float* volumeScale)
{
    *volumeScale = 0.0f;
    const AudioSource* native = ScriptingObjectToObjectOrRaise<AudioSource>(source);
    const AudioClip* nativeClip = ScriptingObjectToObjectOrRaise<AudioClip>(clip);
    if (native == nullptr || nativeClip == nullptr)
        return 0;
    int count = 0;
    for (const OneShotChannel* record : native->GetOneShots())
    {
        // Clips are matched by object identity, so two clips that merely share a name are counted
        // apart.
        if (record->clip != nativeClip)
            continue;
        // The scale is overwritten on each match. Two matching one-shots with scales 0.5 and then
        // 0.25 give a count of 2 and a scale of 0.25.
        ++count;
        *volumeScale = record->volumeScale;
    }
    return count;
}

int ParticleCount(MonoObject* system)
{
    const ParticleSystem* native = ScriptingObjectToObjectOrRaise<ParticleSystem>(system);
    // A missing system and one without live particles both give 0, so a fixture has to know by
    // other means that the system exists.
    return native != nullptr ? int(native->GetParticles().Count()) : 0;
}

// Whether a legacy particle emitter emits (its script flag has a setter only).
bool IsEmitting(MonoObject* emitter)
{
    const ParticleEmitter* native = ScriptingObjectToObjectOrRaise<ParticleEmitter>(emitter);
    return native != nullptr && native->IsEmitting();
}

// The live particles of a legacy particle emitter (its binding has no count).
int EmitterParticleCount(MonoObject* emitter)
{
    const ParticleEmitter* native = ScriptingObjectToObjectOrRaise<ParticleEmitter>(emitter);
    return native != nullptr ? static_cast<int>(native->GetParticles().size()) : 0;
}

MonoString* TextOf(MonoObject* label)
{
    const GUIText* native = ScriptingObjectToObjectOrRaise<GUIText>(label);
    // Null stands for a missing label, which keeps it apart from a label whose text is empty.
    return native != nullptr ? CreateScriptingStringFromStdString(native->GetText()) : nullptr;
}

MonoString* TextureNameOf(MonoObject* element)
{
    const GUITexture* native = ScriptingObjectToObjectOrRaise<GUITexture>(element);
    if (native == nullptr)
        return nullptr;
    const Texture* texture = native->GetTexturePPtr();
    // An element without a texture gives an empty string, while a missing element gave null above.
    return CreateScriptingStringFromStdString(texture != nullptr ? texture->GetName() : std::string());
}

// What a line renderer's script calls left it: its widths, its two colours
// (as stored, in bytes), its points.
void GetLineWidths(MonoObject* line, Vector2f* widths)
{
    *widths = Vector2f();
    // The start width goes into x and the end width into y.
    if (const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line))
        *widths = Vector2f(native->GetParameters().startWidth, native->GetParameters().endWidth);
}

// Both colours are cleared before the lookup, so the script gets defined values even without a
// native renderer.
void GetLineColors(MonoObject* line, ColorRGBA32* start, ColorRGBA32* end)
{
    *start = ColorRGBA32(0, 0, 0, 0);
    *end = ColorRGBA32(0, 0, 0, 0);
    if (const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line))
    {
        *start = native->GetParameters().startColor;
        *end = native->GetParameters().endColor;
    }
}

int GetLinePointCount(MonoObject* line)
{
    const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line);
    return native != nullptr ? int(native->GetPositions().size()) : 0;
}

// The point of the index; zero outside the line.
void GetLinePoint(MonoObject* line, int index, Vector3f* point)
{
    *point = Vector3f(0.0F, 0.0F, 0.0F);
    const LineRenderer* native = ScriptingObjectToObjectOrRaise<LineRenderer>(line);
    // The size comparison is unsigned, so a negative index is turned away before the cast. On a
    // line of three points, indices 0 to 2 give points and 3 leaves the zero set above.
    if (native != nullptr && index >= 0 && size_t(index) < native->GetPositions().size())
        *point = native->GetPositions()[size_t(index)];
}

// The renderer's material slots become the array's materials (none for a
// null or destroyed entry).
void SetSharedMaterials(MonoObject* renderer, MonoArray* materials)
{
    Renderer* native = ScriptingObjectToObjectOrRaise<Renderer>(renderer);
    if (native == nullptr)
        return;
    // A null array counts as empty, which leaves the renderer with no slots.
    const int count = materials != nullptr ? int(mono_array_length(materials)) : 0;
    // The count is set before the slots are filled so that each index written below exists. Going
    // from three materials to an array of two leaves two slots.
    native->SetMaterialCount(count);
    for (int slot = 0; slot < count; ++slot)
    {
        MonoObject* material = mono_array_get(materials, MonoObject*, slot);
        PPtr<Orvex::Material> reference;
        // An ID of 0 makes an empty reference, and the slot keeps its place: an array of a, null,
        // b leaves slot 1 empty and puts b in slot 2.
        reference.SetInstanceID(material != nullptr ? ScriptingObjectGetInstanceID(material) : 0);
        native->SetMaterial(reference, slot);
    }
}

// A material's values as its draws read them (its property sheet).
float GetMaterialFloat(MonoObject* material, MonoString* name)
{
    Orvex::Material* native = ScriptingObjectToObjectOrRaise<Orvex::Material>(material);
    return native != nullptr ? native->GetProperties().GetFloatValue(FastPropertyNameFromScriptString(name)) : 0.0F;
}

void GetMaterialColor(MonoObject* material, MonoString* name, ColorRGBAf* color)
{
    *color = ColorRGBAf(0.0F, 0.0F, 0.0F, 0.0F);
    if (Orvex::Material* native = ScriptingObjectToObjectOrRaise<Orvex::Material>(material))
    {
        // The sheet is asked for the colour as a vector, whose x, y, z and w become red, green,
        // blue and alpha.
        const Vector4f value = native->GetProperties().GetVectorValue(FastPropertyNameFromScriptString(name));
        *color = ColorRGBAf(value.x, value.y, value.z, value.w);
    }
}

// (0, 0) when the material has no texture of the name.
void GetMaterialTextureScale(MonoObject* material, MonoString* name, Vector2f* scale)
{
    *scale = Vector2f(0.0F, 0.0F);
    Orvex::Material* native = ScriptingObjectToObjectOrRaise<Orvex::Material>(material);
    if (native == nullptr)
        return;
    if (const Glimmer::TexEnv* texEnv = native->GetProperties().FindTexEnv(FastPropertyNameFromScriptString(name)))
        *scale = texEnv->GetScale();
}

// The animation's default clip (none for null), which the engine assembly
// only reads. Set after the animation woke, it starts nothing.
void SetDefaultClip(MonoObject* animation, MonoObject* clip)
{
    // A null clip is a valid request to clear the default, so it is sorted out before the
    // conversion.
    if (Animation* native = ScriptingObjectToObjectOrRaise<Animation>(animation))
        native->SetClip(clip != nullptr ? ScriptingObjectToObject<AnimationClip>(clip) : nullptr);
}

// The speed of the animation's state of that name, which the engine assembly
// only writes; 0 without such a state.
float GetStateSpeed(MonoObject* animation, MonoString* name)
{
    Animation* native = ScriptingObjectToObjectOrRaise<Animation>(animation);
    if (native == nullptr)
        return 0.0F;
    const AnimationState* state = native->FindState(MonoStringToUTF8(name));
    return state != nullptr ? state->GetSpeed() : 0.0F;
}

// Sets up the web transport for tests that talk to a server on this machine: requests are limited
// to loopback and certificates are checked against the test authority's file. The start calls it
// before the engine runs, so that requests made by the first level already find these settings.
void UseLoopbackWeb()
{
    HttpTransport::GlobalInit();
    HttpSettings settings;
    settings.proxy = std::string();
    settings.loopbackOnly = true;
    settings.caFile = TestCertificates::Get().GetCaFile();
    settings.idleTimeoutSeconds = 5;
    HttpTransport::SetSettings(settings);
}
} // namespace

// Binds each hook to the managed extern method of the same name. Mono resolves these by class and
// method name, and calling an extern method that has no binding throws in managed code, so a new
// hook needs an entry here as well as its declaration. A name without a parameter list covers all
// overloads, so a hook's name should stay unique in its class.
void InstallGameBenchHooks()
{
    mono_add_internal_call("BenchHooks::SetTrigger", reinterpret_cast<const void*>(&SetTrigger));
    mono_add_internal_call("BenchHooks::BreakGameObjectLink", reinterpret_cast<const void*>(&BreakGameObjectLink));
    mono_add_internal_call("BenchHooks::AddSphereCollider", reinterpret_cast<const void*>(&AddSphereCollider));
    mono_add_internal_call("BenchHooks::IsPlaying", reinterpret_cast<const void*>(&IsPlaying));
    mono_add_internal_call("BenchHooks::CountOneShots", reinterpret_cast<const void*>(&CountOneShots));
    mono_add_internal_call("BenchHooks::ParticleCount", reinterpret_cast<const void*>(&ParticleCount));
    mono_add_internal_call("BenchHooks::IsEmitting", reinterpret_cast<const void*>(&IsEmitting));
    mono_add_internal_call("BenchHooks::EmitterParticleCount", reinterpret_cast<const void*>(&EmitterParticleCount));
    mono_add_internal_call("BenchHooks::TextOf", reinterpret_cast<const void*>(&TextOf));
    mono_add_internal_call("BenchHooks::TextureNameOf", reinterpret_cast<const void*>(&TextureNameOf));
    mono_add_internal_call("BenchHooks::SetFieldOfView", reinterpret_cast<const void*>(&SetFieldOfView));
    mono_add_internal_call("BenchHooks::SetOrthographicSize", reinterpret_cast<const void*>(&SetOrthographicSize));
    mono_add_internal_call("BenchHooks::GetBoxCenter", reinterpret_cast<const void*>(&GetBoxCenter));
    mono_add_internal_call("BenchHooks::GetMeshColliderMeshID", reinterpret_cast<const void*>(&GetMeshColliderMeshID));
    mono_add_internal_call("BenchHooks::IsMeshColliderConvex", reinterpret_cast<const void*>(&IsMeshColliderConvex));
    mono_add_internal_call("BenchHooks::GetCenterOfMass", reinterpret_cast<const void*>(&GetCenterOfMass));
    mono_add_internal_call("BenchHooks::UsesGravity", reinterpret_cast<const void*>(&UsesGravity));
    mono_add_internal_call("BenchHooks::SetSharedMaterials", reinterpret_cast<const void*>(&SetSharedMaterials));
    mono_add_internal_call("BenchHooks::GetMaterialFloat", reinterpret_cast<const void*>(&GetMaterialFloat));
    mono_add_internal_call("BenchHooks::GetMaterialColor", reinterpret_cast<const void*>(&GetMaterialColor));
    mono_add_internal_call("BenchHooks::GetMaterialTextureScale",
                           reinterpret_cast<const void*>(&GetMaterialTextureScale));
    mono_add_internal_call("BenchHooks::SetDefaultClip", reinterpret_cast<const void*>(&SetDefaultClip));
    mono_add_internal_call("BenchHooks::GetStateSpeed", reinterpret_cast<const void*>(&GetStateSpeed));
    mono_add_internal_call("BenchHooks::GetLineWidths", reinterpret_cast<const void*>(&GetLineWidths));
    mono_add_internal_call("BenchHooks::GetLineColors", reinterpret_cast<const void*>(&GetLineColors));
    mono_add_internal_call("BenchHooks::GetLinePointCount", reinterpret_cast<const void*>(&GetLinePointCount));
    mono_add_internal_call("BenchHooks::GetLinePoint", reinterpret_cast<const void*>(&GetLinePoint));
}

// The default data for a start. It is also where FindFixtureClass opens the fixture assembly when
// the engine runs on other data.
std::string GameBenchDataFolder()
{
    return TestsBuildFolder() + "/Game/Data/GameBench";
}

std::string ReleaseGameBenchDataFolder()
{
    return TestsBuildFolder() + "/Game/Data/GameBenchRelease";
}

// Works by replacing the last path component: a build folder of /out/Tests gives /out/Game/Data.
// The folder must come without a trailing slash, since parent_path would then strip only the
// slash.
std::string GameDataFolder()
{
    // The build folder's "Game" bundle, beside its "Tests".
    return std::filesystem::path(TestsBuildFolder()).parent_path().string() + "/Game/Data";
}

// The fingers share the bench's clock, so touches and frames are timed by the same source.
GameBench::GameBench() : m_Fingers(m_Clock)
{
}

// The single bench is built on first use and lives until the process exits, as the engine it
// starts is never restarted.
GameBench& GameBench::Get()
{
    static GameBench bench;
    return bench;
}

// Only the first call in a process does any work. Later calls return true without reading their
// options, so tests that need different data or devices have to run in processes of their own.
bool GameBench::Start(const GameBenchOptions& options)
{
    static bool started = false;
    if (started)
        return true;
    started = true;
    return Get().StartPlayerOn(options);
}

// Brings the player up in stages that depend on each other: platform services and devices,
// scripting runtime, hooks, engine, screen, first level, touch input. A false result means that a
// stage failed and the later ones were not run. The journal is taken at the end so that what the
// first level wrote while waking does not show up in a test's first expectation.
bool GameBench::StartPlayerOn(const GameBenchOptions& options)
{
    m_Log.Install();
    // The time is set before the clock is installed, so the engine's first reading is already the
    // start time.
    m_Clock.SetTime(kStartSeconds);
    SetPlatformClock(&m_Clock);
    m_Root = options.root.empty() ? MakeTemporaryFolder("game-bench") : options.root;
    SetPlatformRoot(m_Root);
    // Counting is installed ahead of the scripting runtime, and a failure ends the start here.
    if (options.countManagedAllocations && !ManagedAllocationCounter::Install())
        return false;
    if (options.loopbackWeb)
        UseLoopbackWeb();
    // The data's audio manager plays on the kit's null device, also in the
    // game's benchmarks, unless the test listens.
    if (options.loopbackAudio)
        AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
    else
        AudioKitEnvironment::UseNullDeviceUnlessSet();
    const std::string dataFolder = options.dataFolder.empty() ? GameBenchDataFolder() : options.dataFolder;
    if (!StartScriptingRuntimeForData(dataFolder))
        return false;
    // The hooks need the runtime to be up, and they have to be bound before fixture code can call
    // them, which may happen as soon as the engine starts.
    InstallGameBenchHooks();
    if (!StartEngine(dataFolder, options.afterAssembliesLoad))
        return false;
    // As the shell does once its surface exists, before the first level
    // wakes (cameras that fit the screen read it then): the screen and the
    // render window of the bench's landscape phone.
    GetScreenManager().SetCurrentSize(kScreenWidth, kScreenHeight);
    // The window starts at the origin and has the same size as the screen, so window and screen
    // coordinates agree.
    SetRenderManagerWindowRect(Rectf(0.0F, 0.0F, float(kScreenWidth), float(kScreenHeight)));
    PlayerLoadFirstLevel();
    // As the shell's surface services do: the touch table behind the
    // engine's touches, positions from the bottom of the screen.
    InitPlatformInput();
    GetEngineSeams().getActiveTouchCount = &GetActiveTouchCount;
    GetEngineSeams().getTouch = &GetTouch;
    GetEngineSeams().resetPlatformInput = &ResetPlatformInput;
    GetSurfaceHost().getScreenHeight = [] { return GetScreenManager().GetHeight(); };
    // The touch layer's emulated mouse events reach the GUI, as on the phone.
    GetSurfaceHost().queueGUIEvent = [](const InputEvent& event)
    {
        // The manager is looked up for each event instead of being captured, and an event that
        // arrives while there is none is dropped.
        if (GUIManager* manager = GetGUIManagerPtr())
            manager->QueueEvent(event);
    };
    // The game's own data folder holds no fixtures, so it has no journal.
    if (GetMonoManager().FindClassInAssembly(kFixtureAssembly, "", kJournalClass) != nullptr)
        TakeJournal();
    return true;
}

// Runs frames of the bench's standard length; a count of zero or less runs none.
void GameBench::StepFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
        RunFrame(kFrameSeconds);
}

// Tops the frames run since the start up to two, so a call after one frame runs one more and a
// call after two or more runs nothing.
void GameBench::FollowTheClock()
{
    while (m_FramesRun < 2)
        RunFrame(kFrameSeconds);
}

void GameBench::StepFrameLasting(double seconds)
{
    TimeManager& time = GetTimeManager();
    // The time manager caps a frame's delta time, which would shorten a long frame for the game.
    // With a cap of 0.05 s, a frame of 0.067 s raises the cap to 0.134 s. An equal cap is raised
    // too, and the new cap stays in force for later frames.
    if (double(time.GetMaximumDeltaTime()) <= seconds)
        time.SetMaximumDeltaTime(float(seconds) * 2.0F);
    RunFrame(seconds);
}

// The one place where a frame is run. The clock moves first so that the touch frame and the player
// loop see the same new time, and the touch frame opens before the loop so that scripts read this
// frame's touches.
void GameBench::RunFrame(double seconds)
{
    m_Clock.Advance(seconds);
    BeginTouchFrame();
    PlayerLoop();
    ++m_FramesRun;
}

namespace
{
// Each step's action and frames, then what read gives against the step's
// expected text.
template <class Step, class Read>
void ExpectSteps(GameBench& bench, const std::vector<Step>& steps, std::string Step::*expected, const Read& read)
{
    // The expected text is chosen by a member pointer, which lets one loop serve both kinds of
    // step. Steps build on the state left by the earlier ones, so after a failure the lowest
    // reported index, counted from 0, is the one to look at first.
    for (size_t index = 0; index < steps.size(); ++index)
    {
        const Step& step = steps[index];
        // A step without an action only lets frames pass, as the first row of a table often does
        // to check the starting state.
        if (step.before)
            step.before(bench);
        bench.StepFrames(step.frames);
        EXPECT_EQ(read(), step.*expected) << "step " << index;
    }
}
} // namespace

void GameBench::ExpectJournalSteps(const std::vector<JournalStep>& steps)
{
    // Taking the journal after each step leaves only the events since the previous step to
    // compare.
    ExpectSteps(*this, steps, &JournalStep::journal, [this] { return TakeJournal(); });
}

void GameBench::ExpectTextSteps(const std::vector<TextStep>& steps, const char* className, const char* method)
{
    ExpectSteps(*this, steps, &TextStep::text, [&] { return Text(className, method); });
}

// The returned function keeps the two pointers and not copies of the text, so the names must
// outlive it, as string literals do.
std::function<void(GameBench&)> FixtureCall(const char* className, const char* method)
{
    return [className, method](GameBench& bench) { bench.Call(className, method); };
}

// Pending run loop sources go first, so work that was queued for the main thread is seen by the
// frame that follows. The condition is tested after that frame.
bool GameBench::StepFrameWithEvents(const std::function<bool()>& done)
{
    GetMainRunLoop().RunPendingSources();
    StepFrames(1);
    return done();
}

// Runs frames through WaitUntil, so a wall-clock guard applies besides the frame limit. This suits
// conditions that depend on work outside the frames, such as other threads or the network. The
// frame comes before the limit check, so even a limit of 0 lets one frame run.
bool GameBench::RunFramesUntil(const std::function<bool()>& done, int maxFrames)
{
    bool holds = false;
    int frames = 0;
    WaitUntil(
        [&]
        {
            // The outcome is kept apart from the lambda's result, which is also true when the
            // limit is reached. With a limit of 3 and a condition that never holds, the third
            // frame ends the wait and the method returns false.
            holds = StepFrameWithEvents(done);
            return holds || ++frames >= maxFrames;
        },
        kFrameWaitHangGuardSeconds);
    return holds;
}

// Like RunFramesUntil but with frames back to back and no wall-clock guard. A limit of 0 runs no
// frame and returns false without testing the condition.
bool GameBench::StepFramesUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int frame = 0; frame < maxFrames; ++frame)
    {
        if (StepFrameWithEvents(done))
            return true;
    }
    return false;
}

bool GameBench::LoadLevel(int index)
{
    // A null operation means that the load was not begun, so no frame is run for it.
    PreloadLevelOperation* operation = LoadLevelAsync("", index, false, true);
    if (operation == nullptr)
        return false;
    // The bench does not follow the operation any further, so it gives up its reference before the
    // frame that is to bring the level in.
    operation->Release();
    StepFrames(1);
    // Success is judged by the level the engine reports after that single frame, so a load that is
    // still under way counts as a failure.
    return GetLoadedLevel() == index;
}

// Looks first among the assemblies the engine loaded with its data, then in the bench's own data
// folder. The second way lets fixtures, the journal included, work while the engine runs on the
// game's data, which does not contain them.
MonoClass* FindFixtureClass(const char* className)
{
    if (MonoClass* klass = GetMonoManager().FindClassInAssembly(kFixtureAssembly, "", className))
        return klass;
    // Opened at most once per process, on the first lookup that gets this far; the result is kept
    // even when it is null. The runtime must be running by then, as the assembly goes into the
    // current domain.
    static MonoAssembly* const loaded = mono_domain_assembly_open(
        mono_domain_get(), PathJoin(PathJoin(GameBenchDataFolder(), "Managed"), kFixtureAssembly).c_str());
    return loaded != nullptr ? mono_class_from_name(mono_assembly_get_image(loaded), "", className) : nullptr;
}

// A missing class is recorded as a test failure and returned as null, so callers must still check
// before using it.
MonoClass* GameBench::FixtureClass(const char* className)
{
    MonoClass* klass = FindFixtureClass(className);
    EXPECT_NE(klass, nullptr) << "no fixture class " << className;
    return klass;
}

// Arguments follow Mono's invoke convention: a value type is passed as the address of a variable,
// which must stay alive during the call, and a reference type as the object itself. An int step
// therefore goes in as its address, and a managed string as it is. The result is null for a void
// method as well as for a missing class.
MonoObject* GameBench::Call(const char* className, const char* method, std::vector<void*> arguments)
{
    MonoClass* klass = FixtureClass(className);
    if (klass == nullptr)
        return nullptr;
    return CallStaticMethodByName(klass, method, arguments.empty() ? nullptr : arguments.data());
}

// The fixture method must return a string: the result is cast to one without a check of its type.
std::string GameBench::Text(const char* className, const char* method, std::vector<void*> arguments)
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(Call(className, method, std::move(arguments))));
}

// Searches only the assemblies the engine loaded, without the fallback that fixture classes have.
MonoObject* GameBench::CallGame(const char* className, const char* method, std::vector<void*> arguments)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kGameAssembly, "", className);
    EXPECT_NE(klass, nullptr) << "no game class " << className;
    if (klass == nullptr)
        return nullptr;
    return CallStaticMethodByName(klass, method, arguments.empty() ? nullptr : arguments.data());
}

// Copies the static field's value into the caller's storage, which must have the field's exact
// type and size. When the class or field is missing, the storage is left as it was, so the caller
// should initialise it.
void GameBench::ReadGameStatic(const char* className, const char* field, void* value)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kGameAssembly, "", className);
    // A missing class also ends up as a null field, so one expectation reports both cases.
    MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr;
    EXPECT_NE(found, nullptr) << "no static field " << field << " of the game class " << className;
    if (found != nullptr)
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), found, value);
}

// Taking is expected to empty the journal too: tests take it once to discard the events of their
// setup and then compare only what follows.
std::string GameBench::TakeJournal()
{
    return Text(kJournalClass, "Take");
}

// The result is a managed object that can go straight into an argument list, without taking its
// address.
MonoString* GameBench::String(const std::string& utf8)
{
    return CreateScriptingStringFromStdString(utf8);
}

// The pointer leads into the boxed object itself, so the value should be copied out at once. A
// null box is recorded as a test failure and gives a null pointer.
void* GameBench::Unbox(MonoObject* boxed)
{
    EXPECT_NE(boxed, nullptr) << "the fixture call gave no value";
    return boxed != nullptr ? mono_object_unbox(boxed) : nullptr;
}
