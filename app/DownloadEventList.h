// A download's event log and the row-index lists of the queue moves: one small
// doubly linked list, locked per operation, with positional access through a
// remembered cursor so that a walk from first to last costs one step per element.
//
// Nothing removes a single element: a list only grows at its tail until it is
// emptied whole. A node returned by GetNodeAt stays valid until the list is next
// emptied; a walker that must not race an emptying on another thread holds the
// list's lock (GetLock(), recursive) across its whole walk.
#pragma once

#include <afxstr.h>
#include <windows.h>

#include "framework/qvMutex.h"

// One line of a download's event log. m_Time holds local time.
struct DownloadEvent {
    DownloadEvent() : m_Time{0, 0}, m_bFinished(FALSE), m_bResumeData(FALSE), m_bSpare(FALSE) {}
    DownloadEvent(const DownloadEvent& other) = default;
    DownloadEvent& operator=(const DownloadEvent& other) = default;

    CString m_strText;
    FILETIME m_Time;
    BOOL m_bFinished;    // the finished event
    BOOL m_bResumeData;  // a resume-data event
    BOOL m_bSpare;       // always 0
};

template <class T>
class qvLockedList {
public:
    struct Node {
        explicit Node(const T& data) : m_Data(data), m_pNext(nullptr), m_pPrev(nullptr) {}
        T m_Data;
        Node* m_pNext;
        Node* m_pPrev;
    };

    qvLockedList() = default;
    virtual ~qvLockedList() { Empty(); }

    qvLockedList(const qvLockedList&) = delete;
    qvLockedList& operator=(const qvLockedList&) = delete;

    // Element count; walkers read it directly.
    int GetCount() const { return m_nCount; }

    // The lock every operation takes; recursive, so a walker may hold it across
    // many GetNodeAt calls.
    qvMutex& GetLock() { return m_Lock; }

    // Links followed by positional access since construction: lets tests see that
    // a walk in order costs one step per element.
    long long GetStepCount() const { return m_nSteps; }

protected:
    void Append(const T& data)
    {
        qvMutexLock lock(m_Lock);
        Node* node = new Node(data);
        if (m_pLast) {
            m_pLast->m_pNext = node;
            node->m_pPrev = m_pLast;
        } else {
            m_pFirst = node;
        }
        m_pLast = node;
        ++m_nCount;
    }

    Node* NodeAt(int index)
    {
        qvMutexLock lock(m_Lock);
        if (index < 0 || index >= m_nCount) {
            m_pCursor = nullptr;
            m_nCursor = 0;
            return nullptr;
        }
        Node* answer = nullptr;
        if (m_pCursor) {
            if (index == m_nCursor) {
                answer = m_pCursor;
            } else if (index == m_nCursor - 1) {
                answer = m_pCursor->m_pPrev;
                ++m_nSteps;
            } else if (index == m_nCursor + 1) {
                answer = m_pCursor->m_pNext;
                ++m_nSteps;
            }
        }
        m_nCursor = index;
        if (!answer) {
            answer = m_pFirst;
            for (int i = 0; i < index; ++i) {
                answer = answer->m_pNext;
                ++m_nSteps;
            }
        }
        m_pCursor = answer;
        return answer;
    }

    void Empty()
    {
        qvMutexLock lock(m_Lock);
        Node* node = m_pFirst;
        while (node) {
            Node* next = node->m_pNext;
            delete node;
            node = next;
        }
        m_pFirst = nullptr;
        m_pLast = nullptr;
        m_pCursor = nullptr;
        m_nCursor = 0;
        m_nCount = 0;
    }

public:
    Node* m_pFirst = nullptr;
    Node* m_pLast = nullptr;
    Node* m_pCursor = nullptr;
    int m_nCursor = 0;
    int m_nCount = 0;

protected:
    qvMutex m_Lock;
    long long m_nSteps = 0;
};

// The event log of one download (qvDownload::m_Events). The worker appends and
// saves it, the user-interface thread walks and empties it.
class DownloadEventList : public qvLockedList<DownloadEvent> {
public:
    ~DownloadEventList() override { Clear(); }

    void Add(const DownloadEvent& event) { Append(event); }
    Node* GetNodeAt(int index) { return NodeAt(index); }
    void Clear() { Empty(); }
};

// Row indexes gathered by a queue move; the reordering writes -1 into a node to
// mark it used. Lives on one thread for one command.
class IndexList : public qvLockedList<int> {
public:
    ~IndexList() override { RemoveAll(); }

    void AddTail(int value) { Append(value); }
    Node* GetNodeAt(int index) { return NodeAt(index); }
    void RemoveAll() { Empty(); }
};
