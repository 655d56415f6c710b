#pragma once

#include "Runtime/BaseClasses/ScriptingHostInterface.h"

#include <map>
#include <memory>
#include <vector>

class Object;

// A scripting host without a managed runtime: wrappers are plain records, GC
// handles are numbers in a table, and a "collection" takes every wrapper that
// no strong handle holds. Installs itself for its lifetime.
class InMemoryScriptingHost : public ScriptingHostInterface
{
public:
    InMemoryScriptingHost();
    ~InMemoryScriptingHost() override;

    // A new wrapper whose native pointer is native.
    ScriptingObjectPtr MakeWrapper(Object* native);
    Object* GetNativePointer(ScriptingObjectPtr wrapper) const;
    bool IsCollected(ScriptingObjectPtr wrapper) const;
    // Collects every wrapper that no strong handle holds.
    void CollectGarbage();

    bool IsStrongHandle(ScriptingGCHandle handle) const;
    bool IsWeakHandle(ScriptingGCHandle handle) const;
    int GetLiveHandleCount() const { return int(m_Handles.size()); }

    ScriptingGCHandle NewPinnedStrongHandle(ScriptingObjectPtr wrapper) override;
    ScriptingGCHandle NewWeakHandleTrackingResurrection(ScriptingObjectPtr wrapper) override;
    void FreeHandle(ScriptingGCHandle handle) override;
    ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) override;
    void ClearNativeObjectPointer(ScriptingObjectPtr wrapper) override;

private:
    struct Wrapper
    {
        Object* native = nullptr;
        bool collected = false;
    };
    struct Handle
    {
        Wrapper* target = nullptr;
        bool strong = false;
    };

    static Wrapper* ToWrapper(ScriptingObjectPtr wrapper) { return reinterpret_cast<Wrapper*>(wrapper); }

    std::vector<std::unique_ptr<Wrapper>> m_Wrappers;
    std::map<ScriptingGCHandle, Handle> m_Handles;
    ScriptingGCHandle m_NextHandle = 1;
    ScriptingHostInterface* m_Previous;
};
