#pragma once

// A growable array of trivially copyable elements whose storage carries a
// memory label. It can also view external memory (assign_external): a view
// owns nothing and copies into owned storage before it grows.

#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <class T> class dynamic_array
{
    // Elements are moved bytewise when the storage grows.
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array holds trivially copyable elements only");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef uint32_t size_type;

    explicit dynamic_array(MemLabel label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0)
    {
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { clear(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Makes room for n elements. A view is first copied into owned storage.
    // Throws std::bad_alloc (after the memory manager's out-of-memory report)
    // when the storage cannot grow; the array is then unchanged.
    void reserve(size_type n)
    {
        if (!grow(n, kAllocateOptionNone))
            throw std::bad_alloc();
    }

    // reserve without the out-of-memory report: false, with the array
    // unchanged, when the storage cannot grow.
    bool try_reserve(size_type n) { return grow(n, kAllocateOptionReturnNullIfOutOfMemory); }

    // Sets the size without initialising new elements. Growing reserves twice
    // the old capacity when doubleOnGrow is set and that is more than n.
    void resize_uninitialized(size_type n, bool doubleOnGrow = false)
    {
        if (capacity() < n)
        {
            const size_t doubled = size_t(capacity()) * 2;
            reserve(doubleOnGrow && doubled > n && doubled <= kCapacityMask ? size_type(doubled) : n);
        }
        m_Size = n;
    }

    // Appends one element, left uninitialised, and returns it.
    T& push_back()
    {
        if (m_Size + 1 > capacity())
            reserve(capacity() == 0 ? 1 : capacity() * 2);
        ++m_Size;
        return back();
    }
    void push_back(const T& value)
    {
        // value may live inside this array: copy it before the storage moves.
        const T copy = value;
        push_back() = copy;
    }
    void pop_back() { --m_Size; }

    void assign(const T* first, const T* last)
    {
        const size_type count = size_type(last - first);
        resize_uninitialized(count);
        if (count != 0)
            memmove(static_cast<void*>(m_Data), first, sizeof(T) * size_t(count));
    }

    // Views [first, last) without owning it; the memory must outlive the view.
    void assign_external(T* first, T* last)
    {
        clear();
        m_Data = first;
        m_Size = size_type(last - first);
        m_Capacity = m_Size | kExternalBit;
    }

    // Releases owned storage; a view just forgets its memory.
    void clear()
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemLabel get_memory_label() const { return m_Label; }

    size_type size() const { return m_Size; }
    size_type capacity() const { return m_Capacity & kCapacityMask; }
    bool empty() const { return m_Size == 0; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

private:
    bool grow(size_type n, int options)
    {
        if (n <= capacity())
            return true;
        if (n > kCapacityMask)
            return false;
        T* storage;
        if (!owns_data())
        {
            storage = static_cast<T*>(
                AllocateWithLabel(sizeof(T) * size_t(n), kAlignment, m_Label, options, __FILE__, __LINE__));
            if (storage == nullptr)
                return false;
            if (m_Size != 0)
                memcpy(static_cast<void*>(storage), m_Data, sizeof(T) * size_t(m_Size));
        }
        else
        {
            storage = static_cast<T*>(
                ReallocateWithLabel(m_Data, sizeof(T) * size_t(n), kAlignment, m_Label, options, __FILE__, __LINE__));
            if (storage == nullptr)
                return false;
        }
        m_Data = storage;
        m_Capacity = n;
        return true;
    }

    static constexpr uint32_t kExternalBit = 0x80000000u;
    static constexpr uint32_t kCapacityMask = 0x7FFFFFFFu;
    static constexpr size_t kAlignment = alignof(T) > 16 ? alignof(T) : 16;

    T* m_Data;
    MemLabel m_Label;
    size_type m_Size;
    // Bits 0-30: capacity in elements; bit 31: the storage is not owned.
    uint32_t m_Capacity;
};
