// SPDX-License-Identifier: ISC
// ChannelList: the channel pointers of a stream block, in the layout the host's standard library
// gives its vector of float pointers.
//
// On 32-bit Windows the host's vector is a 24-byte record: a bookkeeping pointer and two
// allocator words, then the begin, end and end-of-storage pointers. The toolchain's own vector is
// 12 bytes, so there ChannelList is a small list of its own with the host's layout; the lists the
// plug-in builds have their three leading words zero, and a list the host built is read through
// begin and end only. Elsewhere ChannelList is the standard vector. Code that reads a block's
// channels uses size(), data() and the index, which both provide.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class ChannelList {
  public:
    using value_type = float*;
    using iterator = float**;
    using const_iterator = float* const*;
    using size_type = size_t;

    ChannelList() = default;
    ChannelList(std::initializer_list<float*> channels) {
        assign(channels.begin(), channels.end());
    }
    ChannelList(const ChannelList& other) { assign(other.begin(), other.end()); }
    ChannelList(ChannelList&& other) noexcept { Take(other); }
    ChannelList& operator=(const ChannelList& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    ChannelList& operator=(ChannelList&& other) noexcept {
        if (this != &other) {
            delete[] begin_;
            Take(other);
        }
        return *this;
    }
    ~ChannelList() { delete[] begin_; }

    size_t size() const { return static_cast<size_t>(end_ - begin_); }
    bool empty() const { return begin_ == end_; }
    size_t capacity() const { return static_cast<size_t>(storageEnd_ - begin_); }
    float** data() { return begin_; }
    float* const* data() const { return begin_; }
    float*& operator[](size_t i) { return begin_[i]; }
    float* operator[](size_t i) const { return begin_[i]; }
    iterator begin() { return begin_; }
    iterator end() { return end_; }
    const_iterator begin() const { return begin_; }
    const_iterator end() const { return end_; }

    void reserve(size_t n) {
        if (n <= capacity()) return;
        float** storage = new float*[n];
        const size_t count = size();
        for (size_t i = 0; i < count; ++i) storage[i] = begin_[i];
        delete[] begin_;
        begin_ = storage;
        end_ = storage + count;
        storageEnd_ = storage + n;
    }
    void clear() { end_ = begin_; }
    void push_back(float* channel) {
        if (end_ == storageEnd_) reserve(capacity() == 0 ? 8 : 2 * capacity());
        *end_++ = channel;
    }
    template <typename It>
    void assign(It first, It last) {
        clear();
        reserve(static_cast<size_t>(last - first));
        for (; first != last; ++first) *end_++ = *first;
    }
    void assign(size_t n, float* channel) {
        clear();
        reserve(n);
        for (size_t i = 0; i < n; ++i) *end_++ = channel;
    }
    void resize(size_t n, float* channel = nullptr) {
        reserve(n);
        while (size() < n) *end_++ = channel;
        end_ = begin_ + n;
    }
    void pop_back() { --end_; }
    void swap(ChannelList& other) noexcept {
        ChannelList held(static_cast<ChannelList&&>(other));
        other = static_cast<ChannelList&&>(*this);
        *this = static_cast<ChannelList&&>(held);
    }

    friend bool operator==(const ChannelList& a, const ChannelList& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a.begin_[i] != b.begin_[i]) return false;
        }
        return true;
    }

  private:
    void Take(ChannelList& other) {
        begin_ = other.begin_;
        end_ = other.end_;
        storageEnd_ = other.storageEnd_;
        other.begin_ = other.end_ = other.storageEnd_ = nullptr;
    }

    // The host's bookkeeping pointer and allocator words: never read, zero in lists built here.
    void* bookkeeping_ = nullptr;
    uintptr_t allocatorWords_[2] = {0, 0};
    float** begin_ = nullptr;
    float** end_ = nullptr;
    float** storageEnd_ = nullptr;
};

static_assert(sizeof(ChannelList) == 24);

#else

#include <vector>

using ChannelList = std::vector<float*>;

#endif
