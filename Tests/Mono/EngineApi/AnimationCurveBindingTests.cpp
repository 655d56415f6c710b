// The script class AnimationCurve from C#, through its bindings, against the
// engine assembly.
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Tests/Mono/EngineApi/ScriptFieldTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Call(const char* method)
{
    return StringResult(CallStatic("CurveProbe", method, {}));
}

TEST(AnimationCurveBinding, ConstructorsMakeEmptyAndKeyedCurves)
{
    EXPECT_EQ(Call("Constructors"), "0 (0 1 2 3)(1 4 5 6) pre 8 post 8");
}

TEST(AnimationCurveBinding, KeysSetOutOfOrderComeBackSortedAndNullLeavesNone)
{
    EXPECT_EQ(Call("KeysComeBackSorted"), "(0 0 0 0)(1 10 0 0)(2 20 0 0) pre 8 post 8 | 0 0");
}

TEST(AnimationCurveBinding, KeysWithNaNTimesSortLastWithoutBreakingTheSort)
{
    // 40 keys, 14 of them NaN; key at time 5 has value 35.
    EXPECT_EQ(Call("KeysWithNaNTimes"), "40 26 True 35");
}

TEST(AnimationCurveBinding, IndexesOutsideTheKeysRaiseBeforeTheCurveIsTouched)
{
    EXPECT_EQ(Call("Indexer"), "IndexOutOfRange '' IndexOutOfRange '' 1");
    EXPECT_EQ(Call("CheckedIndexes"),
              "IndexOutOfRange '' IndexOutOfRange '' IndexOutOfRange '' (0 1 0 2)(1 3 4 0) pre 4 post 2");
}

TEST(AnimationCurveBinding, KeyEditing)
{
    EXPECT_EQ(Call("AddKeyAtAnExistingTime"), "-1 -1 (0 1 0 2)(1 3 4 0) pre 4 post 2");
    // AddKey(time, value) smooths; MoveKey onto the last key's time removes the key.
    EXPECT_EQ(Call("EditKeys"), "0 1 1 1 -1 2 (2 4 2 2) pre 8 post 8");
}

TEST(AnimationCurveBinding, WrapModeOneReadsBackAsEight)
{
    EXPECT_EQ(IntResult(CallStatic("CurveProbe", "PreWrapModeSetToOne", {})), 8);
}

TEST(AnimationCurveBinding, StraightWithEqualTimesStillMakesTwoKeys)
{
    EXPECT_EQ(Call("StraightWithEqualTimes"),
              "2 (1 0 0 Infinity)(1 5 Infinity 0) pre 8 post 8 | (0 1 0 0)(2 3 0 0) pre 8 "
              "post 8 | 2");
}

TEST(AnimationCurveBinding, CollectedWrappersFreeTheirNativeCurves)
{
    // Garbage of earlier tests goes first: what stays is held by live objects.
    for (int round = 0; round < 3; ++round)
        CallStatic("CurveProbe", "CollectGarbage", {});
    const int before = GetLiveScriptAnimationCurveCount();
    CallStatic("CurveProbe", "MakeGarbage", {});
    EXPECT_GT(GetLiveScriptAnimationCurveCount(), before);
    // Finalizers may free in more than one collection: collect until nothing
    // more is freed.
    int live = GetLiveScriptAnimationCurveCount();
    for (int round = 0; round < 10 && live > before; ++round)
    {
        CallStatic("CurveProbe", "CollectGarbage", {});
        live = GetLiveScriptAnimationCurveCount();
    }
    EXPECT_EQ(live, before);
}
} // namespace
