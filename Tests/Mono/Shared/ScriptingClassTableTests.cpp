/*
 * Checks the table of managed classes and methods that the shared load fills. The first test
 * compares which entries are null with a fixed list of absentees; the second looks behind single
 * entries and asks whether the class or method found there is the one its index stands for. Both
 * read the same table through GetScriptingClassTable and write nothing to it, so neither depends
 * on the other having run.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

namespace
{
TEST(ScriptingClassTableTest, TheSharedLoadFillsEveryEntryTheStandInHasWithoutMessages)
{
    // Each logged message becomes a failure of its own that carries its text, so one run shows the
    // whole list instead of stopping at the first.
    for (const ScriptLogEntry& entry : SharedLoadLog())
        ADD_FAILURE() << "unexpected log entry: " << entry.message;

    const ScriptingClassTable& table = GetScriptingClassTable();
    // Absent from the stand-in and optional: networking (but for the classes
    // of script signatures), terrain, WWW, contacts, cached files.
    const int absent[] = {kScriptingWWW,
                          kScriptingReserved36,
                          kScriptingContactPoint,
                          kScriptingControllerColliderHit,
                          kScriptingRPC,
                          kScriptingHostData,
                          kScriptingNetworkPlayer,
                          kScriptingNetworkViewID,
                          kScriptingCullAllTerrains,
                          kScriptingCullAllTerrainsShadowCaster,
                          kScriptingDetailPrototype,
                          kScriptingTreePrototype,
                          kScriptingTreeInstance,
                          kScriptingSplatPrototype,
                          kScriptingCachedFile};
    for (int index = 0; index < kScriptingClassTableSize; ++index)
    {
        const bool expectedAbsent = std::find(std::begin(absent), std::end(absent), index) != std::end(absent);
        EXPECT_EQ(table.entries[index] == nullptr, expectedAbsent) << "entry " << index;
    }
}

TEST(ScriptingClassTableTest, SpecialEntriesHoldWhatTheirIndexNames)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    EXPECT_EQ(table.GetClass(kScriptingEvent), table.GetClass(kScriptingEventAgain));
    EXPECT_EQ(GetClassName(table.GetClass(kScriptingEvent)), "Event");
    MonoClass* floatArray = table.GetClass(kScriptingFloatArray);
    // An assertion rather than an expectation, because the next line reads the element class
    // through this pointer.
    ASSERT_NE(floatArray, nullptr);
    EXPECT_EQ(mono_class_get_element_class(floatArray), table.GetClass(kScriptingSingle));
    EXPECT_EQ(table.GetClass(kScriptingEnum), FindCoreLibraryClass("System", "Enum"));
    EXPECT_EQ(table.GetClass(kScriptingIEnumerator), FindCoreLibraryClass("System.Collections", "IEnumerator"));
    EXPECT_EQ(GetClassNamespace(table.GetClass(kScriptingGcScoreData)), "OrvexEngine.SocialPlatforms.GameCenter");
    EXPECT_STREQ(mono_method_get_name(table.GetMethod(kScriptingCallLogCallback)), "CallLogCallback");
    EXPECT_STREQ(mono_method_get_name(table.GetMethod(kScriptingInvokeMember)), "InvokeMember");
    EXPECT_EQ(table.GetClass(kScriptingObject), FindClassInLoadedAssemblies("OrvexEngine", "Object"));
}
} // namespace
