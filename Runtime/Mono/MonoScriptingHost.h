#pragma once

#include "Runtime/BaseClasses/ScriptingHostInterface.h"

// The scripting host over the managed runtime: GC handles, class queries, the
// scripting manager's scripts and the unused-asset collector's managed pass.
// Installed by StartScriptingRuntime and removed by CleanupScriptingRuntime.
// The script and behaviour operations keep the base's answers until the
// script component exists.
class MonoScriptingHost : public ScriptingHostInterface
{
public:
    ScriptingGCHandle NewPinnedStrongHandle(ScriptingObjectPtr wrapper) override;
    ScriptingGCHandle NewWeakHandleTrackingResurrection(ScriptingObjectPtr wrapper) override;
    void FreeHandle(ScriptingGCHandle handle) override;
    ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) override;
    void ClearNativeObjectPointer(ScriptingObjectPtr wrapper) override;

    std::string GetClassName(ScriptingClassPtr klass) override;
    std::string GetClassNamespace(ScriptingClassPtr klass) override;
    bool IsInterfaceClass(ScriptingClassPtr klass) override;
    bool IsGenericClass(ScriptingClassPtr klass) override;
    bool IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    ScriptingClassPtr ClassIDToScriptingClass(ClassID classID) override;
    Object* FindScriptByClass(ScriptingClassPtr klass) override;
    Object* FindScriptByClassName(const std::string& className) override;

    void FullManagedCollection() override;
    void ClearCachedGUILayouts() override;
};
