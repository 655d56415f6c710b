#pragma once

#include <atomic>

// Base of objects shared by reference between threads (property sheets, GPU
// programs). The count starts at 1 (the creator's reference) and changes only
// by atomic add and subtract with a full barrier; the release that brings it
// to 0 deletes the object.
class ThreadSharedObject
{
public:
    ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    std::atomic<int> m_RefCount{1};
};
