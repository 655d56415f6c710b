#pragma once

#include "Runtime/BaseClasses/ScriptingHostInterface.h"

// The scripting host over the managed runtime: GC handles, class queries, the
// scripting manager's scripts and the unused-asset collector's managed pass.
// Installed by StartScriptingRuntime and removed by CleanupScriptingRuntime.
// Scripts are MonoScript objects (class 115), behaviours MonoBehaviour
// objects (class 114); any other object gets the base's answer.
class MonoScriptingHost : public ScriptingHostInterface
{
public:
    ScriptingGCHandle NewPinnedStrongHandle(ScriptingObjectPtr wrapper) override;
    ScriptingGCHandle NewWeakHandleTrackingResurrection(ScriptingObjectPtr wrapper) override;
    void FreeHandle(ScriptingGCHandle handle) override;
    ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) override;
    void ClearNativeObjectPointer(ScriptingObjectPtr wrapper) override;

    int GetScriptType(Object* script) override;
    bool IsEditorScript(Object* script) override;
    ScriptingClassPtr GetScriptClass(Object* script) override;
    std::string GetScriptClassName(Object* script) override;
    Object* GetBehaviourScript(Object* behaviour) override;
    ScriptingClassPtr GetBehaviourScriptClass(Object* behaviour) override;
    bool IsBehaviourBeingDestroyed(Object* behaviour) override;
    void SetBehaviourScript(Object* behaviour, Object* script) override;
    bool GetRequiredComponents(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out) override;
    Object* CreateScriptForClass(ScriptingClassPtr klass) override;
    void RebuildMonoInstance(Object* behaviour) override;
    bool WillUnloadBehaviour(Object* behaviour) override;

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
