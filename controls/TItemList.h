#pragma once

#include "controls/Events.h"

#include <QObject>

#include <stdexcept>
#include <vector>

// An ordered list of items with a change event: the common part of
// TColorList and TRectList. Every change fires OnChange once.
template<typename Item>
class TItemList {
public:
    virtual ~TItemList() = default;

    TNotifyEvent OnChange;
    QObject* sender = nullptr; // what OnChange reports as its sender

    virtual void Changed()
    {
        if (OnChange)
            OnChange(sender);
    }
    virtual void Add(const Item& item) { Insert(Count(), item); }
    virtual void AddList(const TItemList& other)
    {
        // Indexed over the count at the start: a list may add itself, which
        // doubles it (iterators would be invalidated by the growth).
        const int count = other.Count();
        for (int i = 0; i < count; ++i)
            Add(other.Items(i));
        Changed();
    }
    virtual void Clear()
    {
        m_items.clear();
        Changed();
    }
    virtual void Delete(int index)
    {
        m_items.erase(m_items.begin() + checked(index));
        Changed();
    }
    virtual void Exchange(int i, int j)
    {
        std::swap(m_items[size_t(checked(i))], m_items[size_t(checked(j))]);
        Changed();
    }
    virtual int IndexOf(const Item& item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    virtual void Insert(int index, const Item& item)
    {
        if (index < 0 || index > Count())
            throw std::out_of_range("list index out of bounds");
        m_items.insert(m_items.begin() + index, item);
        Changed();
    }
    virtual void Move(int from, int to)
    {
        // Both indexes are checked first: a refused move changes nothing.
        checked(from);
        checked(to);
        const Item item = m_items[size_t(from)];
        m_items.erase(m_items.begin() + from);
        m_items.insert(m_items.begin() + to, item);
        Changed();
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    Item Items(int index) const { return m_items[size_t(checked(index))]; }

    void Assign(const TItemList& source)
    {
        Clear();
        AddList(source);
    }

protected:
    int checked(int index) const
    {
        if (index < 0 || index >= Count())
            throw std::out_of_range("list index out of bounds");
        return index;
    }
    std::vector<Item> m_items; // by value: an item is a colour or four integers
};
