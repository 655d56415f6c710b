/*
 * Models managed wrappers and GC handles with ordinary containers. A scripting object pointer is
 * really the address of a wrapper record, and a handle is a key to a table entry that points at
 * one. Collection only flags the record, so a collected wrapper can still be queried until the
 * host is destroyed. Hosts nest, so the last one created must be destroyed first.
 */
#include "Tests/BaseClasses/Support/InMemoryScriptingHost.h"

#include <gtest/gtest.h>

InMemoryScriptingHost::InMemoryScriptingHost() : m_Previous(GetScriptingHost())
{
    SetScriptingHost(this);
}

InMemoryScriptingHost::~InMemoryScriptingHost()
{
    SetScriptingHost(m_Previous);
}

ScriptingObjectPtr InMemoryScriptingHost::MakeWrapper(Object* native)
{
    // Each record has its own allocation, so its address stays valid as the vector grows.
    m_Wrappers.push_back(std::make_unique<Wrapper>());
    m_Wrappers.back()->native = native;
    return reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
}

Object* InMemoryScriptingHost::GetNativePointer(ScriptingObjectPtr wrapper) const
{
    return ToWrapper(wrapper)->native;
}

bool InMemoryScriptingHost::IsCollected(ScriptingObjectPtr wrapper) const
{
    return ToWrapper(wrapper)->collected;
}

// Weak handles stay in the table but lose their target: with strong handle 1 and weak handle 2 on
// one wrapper, freeing 1 and collecting makes GetHandleTarget(2) return null while IsWeakHandle(2)
// stays true.
void InMemoryScriptingHost::CollectGarbage()
{
    for (const std::unique_ptr<Wrapper>& wrapper : m_Wrappers)
    {
        bool held = false;
        for (const auto& entry : m_Handles)
            held = held || (entry.second.strong && entry.second.target == wrapper.get());
        if (!held)
            wrapper->collected = true;
    }
}

bool InMemoryScriptingHost::IsStrongHandle(ScriptingGCHandle handle) const
{
    auto found = m_Handles.find(handle);
    return found != m_Handles.end() && found->second.strong;
}

bool InMemoryScriptingHost::IsWeakHandle(ScriptingGCHandle handle) const
{
    auto found = m_Handles.find(handle);
    return found != m_Handles.end() && !found->second.strong;
}

ScriptingGCHandle InMemoryScriptingHost::NewPinnedStrongHandle(ScriptingObjectPtr wrapper)
{
    EXPECT_NE(wrapper, nullptr);
    EXPECT_FALSE(IsCollected(wrapper)) << "a collected wrapper cannot be pinned";
    m_Handles[m_NextHandle] = Handle{ToWrapper(wrapper), true};
    return m_NextHandle++;
}

ScriptingGCHandle InMemoryScriptingHost::NewWeakHandleTrackingResurrection(ScriptingObjectPtr wrapper)
{
    EXPECT_NE(wrapper, nullptr);
    m_Handles[m_NextHandle] = Handle{ToWrapper(wrapper), false};
    return m_NextHandle++;
}

void InMemoryScriptingHost::FreeHandle(ScriptingGCHandle handle)
{
    EXPECT_EQ(m_Handles.erase(handle), 1u) << "freeing unknown GC handle " << handle;
}

ScriptingObjectPtr InMemoryScriptingHost::GetHandleTarget(ScriptingGCHandle handle)
{
    auto found = m_Handles.find(handle);
    EXPECT_TRUE(found != m_Handles.end()) << "target of unknown GC handle " << handle;
    // A failed expectation does not return, so the missing entry is tested again before it is
    // dereferenced.
    if (found == m_Handles.end() || found->second.target->collected)
        return nullptr;
    return reinterpret_cast<ScriptingObjectPtr>(found->second.target);
}

void InMemoryScriptingHost::ClearNativeObjectPointer(ScriptingObjectPtr wrapper)
{
    ToWrapper(wrapper)->native = nullptr;
}
