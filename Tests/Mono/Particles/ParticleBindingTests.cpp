// The line renderer, legacy emitter and particle system bindings called from
// C# in a running player: what each stores and draws, the particle system
// walk over children, and what destroyed components raise.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Mono/ScriptChecks.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

namespace
{
// Runs script methods from ParticleScripts.dll against native line renderers, legacy emitters and
// particle systems, then checks what the native side holds. Each test passes its body to
// RunInPlayer, which starts a player in a fresh process before running it. Inside, a Make helper
// builds an active object with the component, ScriptingObjectOf gives the managed wrapper, and
// gChecks calls the script method with the wrapper and pointers to the values. Expectations read
// the native component afterwards, or the text or value the script gave back. Wrappers for
// destroyed components have to be fetched while the component is still alive.
const char kScripts[] = "ParticleScripts.dll";

// Dereferences without a check, so the object must already have its Transform; MakeWith adds one
// before it does anything that needs it.
Transform& GetTransform(Orvex::GameObject& gameObject)
{
    return *gameObject.QueryTransform();
}

void RunInPlayer(const std::function<void()>& body)
{
    // The assertion returns from this lambda alone, so a player that fails to start is reported
    // and the body is skipped.
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Particles/Data/ScriptParticles"));
            body();
        });
}

// A namespace-scope object shared by the tests below; it is constructed with the assembly name
// alone, before a test body has started a player.
const ScriptChecks gChecks(kScripts);

// An active game object with a Transform and a component of classID.
template <class T> T& MakeWith(const char* name, ClassID classID, Transform* parent = nullptr)
{
    // T and classID have to agree, because the casts in this function are unchecked: a mismatch
    // would hand back a pointer of the wrong type.
    auto* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    // The Transform goes on first, since the parenting just below and the position changes made by
    // callers work through it.
    AddComponent(*gameObject, kClassIDTransform, nullptr, nullptr);
    if (parent != nullptr)
        GetTransform(*gameObject).SetParent(parent, kNoSetParentOption);
    // Stays null when the caller asks for a bare Transform. A second Transform is not added in
    // that case; the one already present is returned at the end.
    T* component = nullptr;
    if (classID != kClassIDTransform)
        component = static_cast<T*>(AddComponent(*gameObject, classID, nullptr, nullptr));
    // Cleared before activation, so that a system does not start by itself; the walk test counts
    // on all its systems being stopped at first. The constexpr condition keeps GetSettings out of
    // the instantiations for other component types.
    if constexpr (std::is_same_v<T, ParticleSystem>)
        component->GetSettings().playOnAwake = false;
    // Activation waits until the parent, the component and its settings are in place.
    gameObject->Activate();
    // Reached with a null component in the bare Transform case. The cast goes through Object
    // because this line is compiled for each T, and a direct cast from Transform to an unrelated
    // type such as LineRenderer would not compile.
    if (component == nullptr)
        component = static_cast<T*>(static_cast<Object*>(&GetTransform(*gameObject)));
    return *component;
}

LineRenderer& MakeLine()
{
    return MakeWith<LineRenderer>("Line", kClassIDLineRenderer);
}

ParticleEmitter& MakeEmitter(const Vector3f& position)
{
    ParticleEmitter& emitter = MakeWith<ParticleEmitter>("Emitter", kClassIDEllipsoidParticleEmitter);
    // The position is set after activation, so the emitter may already have noted another one; a
    // test that needs the current position has to make the emitter take it.
    GetTransform(emitter.GetGameObject()).SetPosition(position);
    return emitter;
}

ParticleSystem& MakeSystem(const char* name, Transform* parent = nullptr)
{
    return MakeWith<ParticleSystem>(name, kClassIDParticleSystem, parent);
}

Transform& MakeEmpty(const char* name, Transform* parent)
{
    return MakeWith<Transform>(name, kClassIDTransform, parent);
}

TEST(ParticleBindingTest, LineWidthsColoursAndPointsReachTheLine)
{
    RunInPlayer(
        []
        {
            LineRenderer& line = MakeLine();
            MonoObject* wrapper = ScriptingObjectOf(&line);
            // Value arguments are passed as addresses of locals, so these have to stay alive until
            // the call returns.
            float start = 0.25F, end = 2.0F;
            gChecks.Call("SetWidth", {wrapper, &start, &end});
            EXPECT_EQ(line.GetParameters().startWidth, 0.25F);
            EXPECT_EQ(line.GetParameters().endWidth, 2.0F);

            // Clamped to 0..1, × 255, + 0.5, truncated.
            ColorRGBAf startColor(2.0F, 0.5F, -1.0F, 1.0F), endColor(0.1F, 0.0F, 1.0F, 0.2F);
            // For the start colour, 2.0 clamps to 1 and gives 255, 0.5 gives 127.5 + 0.5 = 128,
            // and -1 clamps to 0. For the end colour, 0.1 gives 25.5 + 0.5 = 26 and 0.2 gives
            // 51.5, cut to 51.
            gChecks.Call("SetColors", {wrapper, &startColor, &endColor});
            EXPECT_EQ(line.GetParameters().startColor, ColorRGBA32(255, 128, 0, 255));
            EXPECT_EQ(line.GetParameters().endColor, ColorRGBA32(26, 0, 255, 51));

            // Each point moves the drawn line's bounds.
            int count = 3;
            gChecks.Call("SetVertexCount", {wrapper, &count});
            ASSERT_EQ(line.GetPositions().size(), 3u);
            const Vector3f points[] = {Vector3f(-1, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 0, 6)};
            for (int index = 0; index < 3; ++index)
            {
                // Taken before the point is set, to have the old extent to compare with.
                const AABB before = line.GetWorldAABB();
                Vector3f point = points[index];
                EXPECT_EQ(gChecks.Text("SetPosition", {wrapper, &index, &point}), "ok");
                // The flag is checked before the bounds are read again, because reading them
                // recomputes the box and clears it.
                EXPECT_TRUE(line.IsBoundsDirty());
                EXPECT_TRUE(line.IsInUpdateList());
                EXPECT_NE(line.GetWorldAABB().GetExtent(), before.GetExtent()) << index;
            }
            // The points span -1..0, 0..4 and 0..6, so the centre is (-0.5, 2, 3) and the half
            // sizes are (0.5, 2, 3). The match is exact although widths were set above, so the
            // width adds nothing to the box.
            EXPECT_EQ(line.GetWorldAABB().GetCenter(), Vector3f(-0.5F, 2.0F, 3.0F));
            EXPECT_EQ(line.GetWorldAABB().GetExtent(), Vector3f(0.5F, 2.0F, 3.0F));
        });
}

TEST(ParticleBindingTest, LinePointsOutsideTheListAndNegativeCountsAreRefusedWithoutRaising)
{
    RunInPlayer(
        []
        {
            LineRenderer& line = MakeLine();
            MonoObject* wrapper = ScriptingObjectOf(&line);
            int count = 2;
            gChecks.Call("SetVertexCount", {wrapper, &count});
            const std::vector<Vector3f> before = line.GetPositions();
            // With two points, 2 is the first index past the end and -1 the last one before the
            // start.
            for (int index : {2, -1})
            {
                // Reading the bounds clears the dirty flag, so a flag seen after the call was set
                // by that call.
                line.GetWorldAABB();
                ASSERT_FALSE(line.IsBoundsDirty());
                // A new log for each index, so the count of 1 belongs to this call alone.
                ErrorLog log;
                Vector3f point(7, 7, 7);
                // "ok" shows that the script saw no exception; the refusal appears only in the
                // log.
                EXPECT_EQ(gChecks.Text("SetPosition", {wrapper, &index, &point}), "ok");
                EXPECT_EQ(log.Count("LineRenderer.SetPosition index out of bounds!"), 1) << index;
                EXPECT_EQ(line.GetPositions(), before);
                // The refused call leaves the points alone but still marks the bounds as dirty.
                EXPECT_TRUE(line.IsBoundsDirty());
            }
            ErrorLog log;
            int negative = -3;
            // A negative count logs one entry holding the number and keeps the two points, rather
            // than being taken as 0 and emptying the list.
            gChecks.Call("SetVertexCount", {wrapper, &negative});
            ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
            EXPECT_TRUE(log.Contains("the vertex count -3 is negative")) << log.Text();
            EXPECT_EQ(line.GetPositions(), before);
        });
}

TEST(ParticleBindingTest, EmitterRatesSwitchAndBursts)
{
    RunInPlayer(
        []
        {
            ParticleEmitter& emitter = MakeEmitter(Vector3f(1, 2, 3));
            MonoObject* wrapper = ScriptingObjectOf(&emitter);

            float min = -5.0F, max = 12.5F;
            // The text holds the minimum and the maximum as read back: -5 has been raised to 0,
            // while 12.5 is kept.
            EXPECT_EQ(gChecks.Text("SetEmission", {wrapper, &min, &max}), "0 12.5");
            EXPECT_EQ(emitter.GetMinEmission(), 0.0F);

            // Switching on starts from where the emitter stands now.
            bool off = false, on = true;
            gChecks.Call("SetEmit", {wrapper, &off});
            EXPECT_FALSE(emitter.IsEmitting());
            GetTransform(emitter.GetGameObject()).SetPosition(Vector3f(4, 5, 6));
            // Both positions become (4, 5, 6), so the move from (1, 2, 3) made while the emitter
            // was off does not count as travel.
            gChecks.Call("SetEmit", {wrapper, &on});
            EXPECT_TRUE(emitter.IsEmitting());
            EXPECT_EQ(emitter.GetCurrentPosition(), Vector3f(4, 5, 6));
            EXPECT_EQ(emitter.GetPreviousPosition(), Vector3f(4, 5, 6));

            // A burst of 0 adds nothing but still takes the position.
            GetTransform(emitter.GetGameObject()).SetPosition(Vector3f(-1, 0, 0));
            int zero = 0;
            gChecks.Call("EmitCount", {wrapper, &zero});
            EXPECT_EQ(emitter.GetParticles().size(), 0u);
            EXPECT_EQ(emitter.GetCurrentPosition(), Vector3f(-1, 0, 0));

            // total is the running count after the burst, since earlier particles stay: 0 + 7 = 7,
            // then -4 leaves 7, then 20000 more stops at kMaxParticles.
            struct Burst
            {
                int count;
                size_t total;
            };
            // Within the cap; a negative count adds nothing.
            for (const Burst burst : {Burst{7, 7}, Burst{-4, 7}, Burst{20000, ParticleEmitter::kMaxParticles}})
            {
                int count = burst.count;
                gChecks.Call("EmitCount", {wrapper, &count});
                EXPECT_EQ(emitter.GetParticles().size(), burst.total) << burst.count;
            }
        });
}

TEST(ParticleBindingTest, ARandomBurstEmitsTheTruncatedDrawBetweenTheRates)
{
    RunInPlayer(
        []
        {
            struct Case
            {
                float min, max;
            };
            for (const Case range : {Case{6.0F, 6.0F}, Case{2.0F, 3.9F}, Case{0.0F, 0.99F}})
            {
                // A new emitter for each range, so the particle count is that of one burst.
                ParticleEmitter& emitter = MakeEmitter(Vector3f(0, 0, 0));
                MonoObject* wrapper = ScriptingObjectOf(&emitter);
                float min = range.min, max = range.max;
                gChecks.Call("SetEmission", {wrapper, &min, &max});
                // The copy yields the same next number as the scripts' generator without advancing
                // it. It has to be taken right before the emission, as another draw in between
                // would put the two out of step.
                Rand draw = GetScriptRand();
                // Truncation makes 2.0..3.9 give 2 or 3, and 0.0..0.99 give 0 whatever is drawn.
                const int expected = int(RangedRandom(draw, range.min, range.max));
                gChecks.Call("EmitRandom", {wrapper});
                EXPECT_EQ(emitter.GetParticles().size(), size_t(expected)) << range.min << ".." << range.max;
                // Equal rates leave nothing to chance, which pins one case to a fixed number
                // instead of a repeated formula.
                if (range.min == range.max)
                {
                    EXPECT_EQ(expected, 6);
                }
            }
        });
}

TEST(ParticleBindingTest, StartColourReadsBackQuantisedToBytes)
{
    RunInPlayer(
        []
        {
            ParticleSystem& system = MakeSystem("System");
            MonoObject* wrapper = ScriptingObjectOf(&system);
            ColorRGBAf color(0.5F, 1.0F, 0.0F, 0.2F);
            // The script sets the colour and returns what it then reads. 0.5 becomes the byte 128
            // and reads back as 128/255, about 0.502; 0.2 becomes 51 and reads as 51/255.
            const ColorRGBAf read = gChecks.Value<ColorRGBAf>("SetStartColor", {wrapper, &color});
            EXPECT_EQ(read.r, 128.0F / 255.0F);
            EXPECT_EQ(read.g, 1.0F);
            EXPECT_EQ(read.b, 0.0F);
            EXPECT_EQ(read.a, 51.0F / 255.0F);
            // The native getter gives the rounded value too, so the rounding is not confined to
            // the value handed to the script.
            EXPECT_EQ(system.GetStartColor().r, read.r);
        });
}

TEST(ParticleBindingTest, PlayStopAndClearWalkTheChildSystemsDepthFirst)
{
    RunInPlayer(
        []
        {
            // root ── a (system) ── a1 (system)
            //      ├─ gap (none) ── hidden (system)
            //      └─ b (system)
            ParticleSystem& root = MakeSystem("Root");
            ParticleSystem& a = MakeSystem("A", &GetTransform(root.GetGameObject()));
            ParticleSystem& a1 = MakeSystem("A1", &GetTransform(a.GetGameObject()));
            Transform& gap = MakeEmpty("Gap", &GetTransform(root.GetGameObject()));
            ParticleSystem& hidden = MakeSystem("Hidden", &gap);
            ParticleSystem& b = MakeSystem("B", &GetTransform(root.GetGameObject()));
            // Fixes the order of the digits in the flag strings below: root, a, a1, hidden, b.
            ParticleSystem* all[] = {&root, &a, &a1, &hidden, &b};
            auto playing = [&]
            {
                std::string flags;
                for (ParticleSystem* system : all)
                    flags += system->GetState().playing ? '1' : '0';
                return flags;
            };
            ASSERT_EQ(playing(), "00000");

            MonoObject* wrapper = ScriptingObjectOf(&root);
            bool withChildren = true, alone = false;
            // Playing a without its children leaves a1 stopped.
            gChecks.Call("PlayWith", {ScriptingObjectOf(&a), &alone});
            EXPECT_EQ(playing(), "01000");
            // The form without a flag includes children. The one 0 is hidden: the walk passes only
            // through objects that have a system themselves, so it ends at gap.
            gChecks.Call("Play", {wrapper});
            EXPECT_EQ(playing(), "11101");
            // The walk's order: a system that starts its cycle goes to the
            // end of the update list, so the list shows who was played first.
            std::vector<ParticleSystem*> order;
            // a was started alone earlier, yet is expected after root, so the walk has to move it
            // to the end of the list again.
            for (ListNode<ParticleSystem>& node : ParticleSystem::GetUpdateList())
                if (node.GetData() != &hidden)
                    order.push_back(node.GetData());
            EXPECT_EQ(order, (std::vector<ParticleSystem*>{&root, &a, &a1, &b}));

            // Without children only root stops emitting; the second call then reaches a, a1 and b,
            // but not hidden behind gap.
            gChecks.Call("StopWith", {wrapper, &alone});
            EXPECT_TRUE(root.GetState().stopEmission);
            EXPECT_FALSE(a.GetState().stopEmission);
            gChecks.Call("StopWith", {wrapper, &withChildren});
            for (ParticleSystem* system : {&a, &a1, &b})
                EXPECT_TRUE(system->GetState().stopEmission);
            EXPECT_FALSE(hidden.GetState().stopEmission);

            // Three particles in each system make a clear visible as a drop from 3 to 0.
            for (ParticleSystem* system : all)
                system->GetParticles().Resize(3);
            gChecks.Call("ClearWith", {ScriptingObjectOf(&a), &alone});
            EXPECT_EQ(a.GetParticles().Count(), 0u);
            EXPECT_EQ(a1.GetParticles().Count(), 3u);
            gChecks.Call("Clear", {wrapper});
            // a is left out because it was already emptied by the call above.
            for (ParticleSystem* system : {&root, &a1, &b})
                EXPECT_EQ(system->GetParticles().Count(), 0u);
            EXPECT_EQ(hidden.GetParticles().Count(), 3u);
            hidden.GetParticles().Resize(0);

            // A system whose child has none plays only itself.
            ParticleSystem& lone = MakeSystem("Lone");
            Transform& empty = MakeEmpty("Empty", &GetTransform(lone.GetGameObject()));
            ParticleSystem& grandchild = MakeSystem("Grandchild", &empty);
            gChecks.Call("PlayWith", {ScriptingObjectOf(&lone), &withChildren});
            EXPECT_TRUE(lone.GetState().playing);
            EXPECT_FALSE(grandchild.GetState().playing);
        });
}

TEST(ParticleBindingTest, DestroyedComponentsRaiseAnEmptyNullReferenceFromEveryBinding)
{
    RunInPlayer(
        []
        {
            LineRenderer& line = MakeLine();
            ParticleEmitter& emitter = MakeEmitter(Vector3f(0, 0, 0));
            ParticleSystem& system = MakeSystem("System");
            ParticleSystem& child = MakeSystem("Child", &GetTransform(system.GetGameObject()));
            // The wrappers are fetched first, because the native references can no longer be used
            // once the components are destroyed.
            MonoObject* wrappers[] = {ScriptingObjectOf(&line), ScriptingObjectOf(&emitter),
                                      ScriptingObjectOf(&system)};
            // Only the components go. Their game objects remain, so the child system is still
            // alive below its parent and can be examined at the end.
            DestroyObjectImmediate(&line, true);
            DestroyObjectImmediate(&emitter, true);
            DestroyObjectImmediate(&system, true);

            // The script returns one line per binding, with the outcome after '=', and closes with
            // the line "end".
            std::istringstream lines(gChecks.Text("EachBinding", {wrappers[0], wrappers[1], wrappers[2]}));
            std::string entry;
            int raised = 0;
            // Stops at the closing line; a text that breaks off early leaves something else in
            // entry and fails the check after the loop.
            while (std::getline(lines, entry) && entry != "end")
            {
                EXPECT_EQ(entry.substr(entry.find('=') + 1), "NullReferenceException()") << entry;
                ++raised;
            }
            EXPECT_EQ(entry, "end");
            // Counting the lines catches a binding that was left out of the script's list, which
            // the loop alone would not notice.
            EXPECT_EQ(raised, 15);

            // With children, the walk of a destroyed system is a null list:
            // the runtime's own exception, and the child is left alone.
            const std::string outcome = gChecks.Text("PlayOutcome", {wrappers[2]});
            // Only the start is compared, because this exception may carry a message, unlike the
            // empty ones above.
            EXPECT_EQ(outcome.rfind("NullReferenceException(", 0), 0u) << outcome;
            EXPECT_FALSE(child.GetState().playing);
        });
}
} // namespace
