#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/Object.h"

#include <cstdint>
#include <string>
#include <type_traits>

// Reading a reference from a file: a local ID of 0 gives 0; otherwise the
// persistent manager maps (file index, local ID) of the file being read to an
// instance ID (0 while no persistent manager is installed).
void LocalObjectIdentifierToInstanceID(const LocalObjectIdentifier& identifier, InstanceID& instanceID);
// Writing a reference into a file: (0, 0) for 0, for an ID the persistent
// manager does not know, and while none is installed.
void InstanceIDToLocalObjectIdentifier(InstanceID instanceID, LocalObjectIdentifier& identifier);

// The object as a T, or null when it is not of T's class or a class derived
// from it: a reference read from a file may name an object of any class, and
// treating it as a T would read and write through the wrong layout. The
// class ID the object stores and one bit test; nothing for references to any
// Object.
template <class T> inline T* ObjectAsClass(Object* object)
{
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>)
        return object;
    else
    {
        if (object == nullptr)
            return nullptr;
        if (object->HasStoredClassID(T::GetClassIDStatic()))
            return static_cast<T*>(object);
        const ClassID classID = object->GetStoredClassID();
        if (classID != T::GetClassIDStatic() && !IsDerivedFromClassID(classID, T::GetClassIDStatic()))
            return nullptr;
        return static_cast<T*>(object);
    }
}

// A persistent reference to an object of class T, held as its instance ID and
// resolved on every dereference (loading the object from its file when it is
// not in memory). An object of another class resolves to null.
template <class T> class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }

    operator T*() const { return ObjectAsClass<T>(Object::IDToPointer(m_InstanceID)); }
    T* operator->() const { return ObjectAsClass<T>(Object::IDToPointer(m_InstanceID)); }
    T& operator*() const { return *ObjectAsClass<T>(Object::IDToPointer(m_InstanceID)); }

    // The type name of the reference in type trees: "PPtr<" class name ">",
    // built on first use and kept for the rest of the run.
    static const char* GetTypeString()
    {
        static const std::string typeString = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return typeString.c_str();
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator!=(const PPtr& a, const PPtr& b) { return a.m_InstanceID != b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

private:
    InstanceID m_InstanceID = 0;
};

// A reference that resolves once: one pointer-sized word holding either the
// object pointer (bit 0 clear) or the instance ID with bit 0 set until first
// use. Issued IDs are even and objects are at least 16-byte aligned, so bit 0
// is free in both. A reference that fails to resolve, or resolves to an
// object of another class, becomes null for good.
template <class T> class LazyPPtr
{
public:
    LazyPPtr() = default;
    LazyPPtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}
    LazyPPtr& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // Stores the ID unresolved.
    void SetInstanceID(InstanceID instanceID) { m_Word = uintptr_t(intptr_t(instanceID)) | 1u; }
    // The ID of the resolved object (0 for null), or the stored ID.
    InstanceID GetInstanceID() const
    {
        if (IsResolved())
        {
            const T* object = reinterpret_cast<const T*>(m_Word);
            return object != nullptr ? object->GetInstanceID() : 0;
        }
        return StoredInstanceID();
    }
    bool IsResolved() const { return (m_Word & 1u) == 0; }

    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }

    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }

    // Transfers the reference as a PPtr; a changed ID (read, or remapped) is
    // stored back unresolved.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        PPtr<T> reference;
        const InstanceID before = GetInstanceID();
        reference.SetInstanceID(before);
        transfer.TransferPPtr(reference);
        if (reference.GetInstanceID() != before)
            SetInstanceID(reference.GetInstanceID());
    }

private:
    InstanceID StoredInstanceID() const { return InstanceID(intptr_t(m_Word) & ~intptr_t(1)); }

    // The resolved word is read in line (every component's game object and
    // every child link goes through here); the first lookup is out of line.
    T* Resolve() const
    {
        if (IsResolved()) [[likely]]
            return reinterpret_cast<T*>(m_Word);
        return ResolveStoredID();
    }
    [[gnu::noinline]] T* ResolveStoredID() const
    {
        T* object = ObjectAsClass<T>(Object::IDToPointer(StoredInstanceID()));
        m_Word = reinterpret_cast<uintptr_t>(object);
        return object;
    }

    // Resolution writes the word back, also through a const reference.
    mutable uintptr_t m_Word = 0;
};
