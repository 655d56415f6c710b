#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <functional>
#include <map>
#include <new>

// An object's place in the persistent manager's files: the global file index
// and the local ID of the object in that file.
struct FileLocalID
{
    SInt32 fileIndex = -1;
    SInt32 localIdentifierInFile = 0;

    friend bool operator==(const FileLocalID& a, const FileLocalID& b)
    {
        return a.fileIndex == b.fileIndex && a.localIdentifierInFile == b.localIdentifierInFile;
    }
    // Ordered by file index, then local ID.
    friend bool operator<(const FileLocalID& a, const FileLocalID& b)
    {
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localIdentifierInFile < b.localIdentifierInFile;
    }
};

// The node source shared by the remapper's two maps. The pool is made on the
// first node request with that node's size as its block size; a request of
// any other shape (never made by the node-based maps here) goes to the
// general allocator.
class RemapperNodePool
{
public:
    RemapperNodePool() = default;
    ~RemapperNodePool();
    RemapperNodePool(const RemapperNodePool&) = delete;
    RemapperNodePool& operator=(const RemapperNodePool&) = delete;

    void* Allocate(std::size_t byteCount, std::size_t count);
    void Deallocate(void* memory, std::size_t byteCount, std::size_t count);

    // Null before the first node was requested.
    const MemoryPool* GetPool() const { return m_Pool; }

private:
    bool ServesFromPool(std::size_t byteCount, std::size_t count) const;

    MemoryPool* m_Pool = nullptr;
};

// Standard allocator over a RemapperNodePool (not owned).
template <class T> class RemapperPoolAllocator
{
public:
    typedef T value_type;
    template <class U> friend class RemapperPoolAllocator;

    explicit RemapperPoolAllocator(RemapperNodePool* pool) noexcept : m_Pool(pool) {}
    template <class U> RemapperPoolAllocator(const RemapperPoolAllocator<U>& other) noexcept : m_Pool(other.m_Pool) {}

    T* allocate(std::size_t count)
    {
        void* memory = m_Pool->Allocate(sizeof(T), count);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept { m_Pool->Deallocate(memory, sizeof(T), count); }

    template <class U> bool operator==(const RemapperPoolAllocator<U>& other) const noexcept
    {
        return m_Pool == other.m_Pool;
    }
    template <class U> bool operator!=(const RemapperPoolAllocator<U>& other) const noexcept
    {
        return m_Pool != other.m_Pool;
    }

private:
    RemapperNodePool* m_Pool;
};

// The two-way mapping between InstanceIDs and (global file index, local ID)
// pairs. Every ID it hands out is positive and even. While a preallocated
// range is set, the objects of its file have the implicit IDs
// first + 2 * localID and no map entries. Not thread-safe: the persistent
// manager calls it under its file lock.
class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // True with the pair, or false with (-1, 0).
    bool InstanceIDToFileLocalID(InstanceID instanceID, FileLocalID& fileLocalID) const;
    // The ID of the pair, allocating the next one (highest + 2) when it has
    // none; 0 for file index -1. While a range is set, its file's local IDs
    // 1 .. (last - first) / 2 are computed; its other local IDs are mapped.
    InstanceID FileLocalIDToInstanceID(const FileLocalID& fileLocalID);
    // Erases the ID's entries from both maps; unknown IDs are ignored.
    void Remove(InstanceID instanceID);

    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    void SetHighestInstanceID(InstanceID highest) { m_HighestInstanceID = highest; }

    // The contiguous range a file's objects are read with by the loading
    // thread: IDs first..last belong to fileIndex.
    void SetPreallocatedRange(InstanceID first, InstanceID last, SInt32 fileIndex);
    // Back to no range (0, 0, -1).
    void ClearPreallocatedRange();
    bool HasPreallocatedRange() const { return m_PreallocatedFileIndex != -1; }
    bool IsInPreallocatedRange(InstanceID instanceID) const;
    InstanceID GetPreallocatedFirst() const { return m_PreallocatedFirst; }
    InstanceID GetPreallocatedLast() const { return m_PreallocatedLast; }
    SInt32 GetPreallocatedFileIndex() const { return m_PreallocatedFileIndex; }

    std::size_t GetMappedCount() const { return m_InstanceIDToFileLocalID.size(); }
    const RemapperNodePool& GetNodePool() const { return m_NodePool; }

private:
    typedef std::map<FileLocalID, InstanceID, std::less<FileLocalID>,
                     RemapperPoolAllocator<std::pair<const FileLocalID, InstanceID>>>
        FileLocalIDToInstanceIDMap;
    typedef std::map<InstanceID, FileLocalID, std::less<InstanceID>,
                     RemapperPoolAllocator<std::pair<const InstanceID, FileLocalID>>>
        InstanceIDToFileLocalIDMap;

    // Declared first: both maps return their nodes to it when they go.
    RemapperNodePool m_NodePool;
    FileLocalIDToInstanceIDMap m_FileLocalIDToInstanceID;
    InstanceIDToFileLocalIDMap m_InstanceIDToFileLocalID;
    InstanceID m_HighestInstanceID = 0;
    InstanceID m_PreallocatedFirst = 0;
    InstanceID m_PreallocatedLast = 0;
    SInt32 m_PreallocatedFileIndex = -1;
};
