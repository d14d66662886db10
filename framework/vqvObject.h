// Reference-counted objects shared by several owners across threads, and the
// smart pointer through which every owner holds one.
#pragma once

#include <windows.h>

class vqvObject {
public:
    vqvObject() : m_nRefCount(0) {}
    virtual ~vqvObject() {}

    vqvObject(const vqvObject&) = delete;
    vqvObject& operator=(const vqvObject&) = delete;

    LONG AddRef() { return InterlockedIncrement(&m_nRefCount); }

    // Destroys the object through its virtual destructor when the last holder lets go.
    LONG Release()
    {
        LONG count = InterlockedDecrement(&m_nRefCount);
        if (count == 0)
            delete this;
        return count;
    }

    LONG GetRefCount() const { return m_nRefCount; }

private:
    volatile LONG m_nRefCount;
};

// Holders read m_pObject directly; each copy holds its own reference.
template <class T>
class vqvObjectSPtr {
public:
    vqvObjectSPtr() : m_pObject(nullptr) {}
    vqvObjectSPtr(T* object) : m_pObject(object)
    {
        if (m_pObject)
            m_pObject->AddRef();
    }
    vqvObjectSPtr(const vqvObjectSPtr& other) : vqvObjectSPtr(other.m_pObject) {}
    virtual ~vqvObjectSPtr()
    {
        if (m_pObject)
            m_pObject->Release();
    }

    vqvObjectSPtr& operator=(const vqvObjectSPtr& other)
    {
        // Take the new reference first, so assigning a pointer to itself keeps the object.
        T* previous = m_pObject;
        m_pObject = other.m_pObject;
        if (m_pObject)
            m_pObject->AddRef();
        if (previous)
            previous->Release();
        return *this;
    }

    // Drops the held object and holds a fresh one with a count of 1.
    void New()
    {
        *this = vqvObjectSPtr(new T());
    }

    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    bool operator==(const vqvObjectSPtr& other) const { return m_pObject == other.m_pObject; }

    T* m_pObject;
};
