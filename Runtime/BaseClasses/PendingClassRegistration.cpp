#include "Runtime/BaseClasses/PendingClassRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/Object.h"

#include <array>
#include <cstddef>
#include <utility>

namespace
{
// Every class of the player has its code now; a class added by identity only
// before its code goes here.
constexpr std::array<PendingClassEntry, 0> kPendingClasses{};
constexpr size_t kPendingClassCount = kPendingClasses.size();

void RegisterPendingClassEntry(const PendingClassEntry& entry);

// Bases register first. A base with its own register function (pending or
// built) uses it; Object and GlobalGameManager have none of their own.
void RegisterBaseClass(ClassID baseClassID)
{
    if (Object::ClassIDToRecord(baseClassID) != nullptr)
        return;
    if (ClassCallbackFunction registerBase = Object::GetRegisterClassFunction(baseClassID))
        registerBase();
    else if (baseClassID == kClassIDObject)
        Object::RegisterObjectClass();
    else if (baseClassID == kClassIDGlobalGameManager)
        GlobalGameManager::RegisterClass();
    else if (const PendingClassEntry* pendingBase = FindPendingClass(baseClassID))
        RegisterPendingClassEntry(*pendingBase);
}

void RegisterPendingClassEntry(const PendingClassEntry& entry)
{
    RegisterBaseClass(entry.baseClassID);
    Object::RegisterClass(entry.classID, entry.baseClassID, entry.name, 0, nullptr, entry.isAbstract);
}

// Register functions take no arguments: one per table row.
template <size_t Index> void RegisterPendingClassAt()
{
    RegisterPendingClassEntry(kPendingClasses[Index]);
}

template <size_t... Indices>
constexpr std::array<ClassCallbackFunction, sizeof...(Indices)> MakeRegisterFunctions(std::index_sequence<Indices...>)
{
    return {&RegisterPendingClassAt<Indices>...};
}

constexpr std::array<ClassCallbackFunction, kPendingClassCount> kRegisterFunctions =
    MakeRegisterFunctions(std::make_index_sequence<kPendingClassCount>());
} // namespace

void RegisterPendingClasses()
{
    for (size_t index = 0; index < kPendingClassCount; ++index)
        Object::RegisterClassIDCallbacks(kPendingClasses[index].classID, kRegisterFunctions[index], nullptr, nullptr);
}

const PendingClassEntry* FindPendingClass(ClassID classID)
{
    for (const PendingClassEntry& entry : kPendingClasses)
    {
        if (entry.classID == classID)
            return &entry;
    }
    return nullptr;
}
