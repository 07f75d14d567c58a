#pragma once

#include "platform/Events.h"

#include <QObject>

#include <memory>
#include <stdexcept>
#include <vector>

// An ordered list of owned items with a change event: the common part of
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
        for (const auto& item : other.m_items)
            Add(*item);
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
            if (*m_items[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    virtual void Insert(int index, const Item& item)
    {
        if (index < 0 || index > Count())
            throw std::out_of_range("list index out of bounds");
        m_items.insert(m_items.begin() + index, std::make_unique<Item>(item));
        Changed();
    }
    virtual void Move(int from, int to)
    {
        auto item = std::move(m_items[size_t(checked(from))]);
        m_items.erase(m_items.begin() + from);
        if (to < 0 || to > Count())
            throw std::out_of_range("list index out of bounds");
        m_items.insert(m_items.begin() + to, std::move(item));
        Changed();
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    Item Items(int index) const { return *m_items[size_t(checked(index))]; }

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
    std::vector<std::unique_ptr<Item>> m_items;
};
