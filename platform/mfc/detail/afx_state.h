// What the window classes share between their source files: the windows'
// object map, the message being handled on each thread, and the temporary
// objects handed out for handles the library did not make.
#pragma once
#include "detail_guard.h"
#include "afxwin.h"

#include <memory>
#include <unordered_map>

namespace pl::mfc {

// Objects attached to windows, for every thread (AfxWndProc runs on the
// window's thread, but any thread may ask which object a window has).
CWnd* LookupPermanentWnd(HWND h);
void AddPermanentWnd(HWND h, CWnd* w);
void RemovePermanentWnd(HWND h);

// The message AfxCallWndProc is handling on this thread (Default() and
// reflection read it).
MSG& CurrentMessage();

// While UpdateData runs, control notifications to this window are dropped.
HWND& LockoutNotifyWindow();

// Temporary wrappers of one kind for the calling thread, keyed by handle.
// `release` takes the handle off an object before it is deleted, so the
// object's destructor leaves the handle alone.
template <class T>
class TempMap {
public:
    using Release = void (*)(T*);
    explicit TempMap(Release release) : m_release(release) {}
    TempMap(const TempMap&) = delete;
    TempMap& operator=(const TempMap&) = delete;
    ~TempMap() { Clear(); }

    T* Find(const void* h) const
    {
        auto it = m_objects.find(h);
        return it == m_objects.end() ? nullptr : it->second.get();
    }
    T* Add(const void* h, std::unique_ptr<T> obj)
    {
        T* raw = obj.get();
        m_objects[h] = std::move(obj);
        return raw;
    }
    void Remove(const void* h)
    {
        auto it = m_objects.find(h);
        if (it == m_objects.end())
            return;
        m_release(it->second.get());
        m_objects.erase(it);
    }
    void Clear()
    {
        for (auto& [h, obj] : m_objects)
            m_release(obj.get());
        m_objects.clear();
    }
    size_t Size() const { return m_objects.size(); }

private:
    Release m_release;
    std::unordered_map<const void*, std::unique_ptr<T>> m_objects;
};

// Objects attached with Attach (GDI objects, menus, DCs) for the calling
// thread, so FromHandle finds them.
template <class T>
class PermanentMap {
public:
    T* Find(const void* h) const
    {
        auto it = m_objects.find(h);
        return it == m_objects.end() ? nullptr : it->second;
    }
    void Add(const void* h, T* obj) { m_objects[h] = obj; }
    void Remove(const void* h, const T* obj)
    {
        auto it = m_objects.find(h);
        if (it != m_objects.end() && it->second == obj)
            m_objects.erase(it);
    }

private:
    std::unordered_map<const void*, T*> m_objects;
};

// Counts of temporary objects alive on the calling thread (tests).
size_t TempObjectCount();

}  // namespace pl::mfc
