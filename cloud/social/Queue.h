// A small first-in first-out queue: top and pop give an empty value when empty.
#pragma once

#include <cstddef>
#include <deque>

namespace qvs {
namespace social {

template <class T>
class Queue {
public:
    Queue() = default;
    explicit Queue(size_t /*capacity*/) {}

    void push(const T& item) { items_.push_back(item); }
    // The first element, or T() when empty.
    T top() const { return items_.empty() ? T() : items_.front(); }
    // Removes and returns the first element, or T() when empty.
    T pop() {
        if (items_.empty()) return T();
        T first = items_.front();
        items_.pop_front();
        return first;
    }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }

private:
    std::deque<T> items_;
};

}  // namespace social
}  // namespace qvs
