// 1-based, column-major arrays: the model tables are indexed the way the
// engineering notes and the record layouts number them (node 1..npm,
// column 1..3), which keeps every listing line traceable to its array.
#pragma once
#include <cassert>
#include <cstddef>
#include <vector>

namespace geo {

// A count of zero or below gives an empty extent, so a count of 0 or -3 yields no elements rather
// than a huge size_t.
inline std::size_t extent(long n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// One-dimensional array indexed 1..size(): index i lives at d_[i-1], and the asserts check the
// range only in builds without NDEBUG.
template <class T>
class FArray1 {
public:
    FArray1() = default;
    explicit FArray1(long n, T v = T{}) : d_(extent(n), v) {}
    // Replaces all contents: every element becomes v, not only the added ones.
    void resize(long n, T v = T{}) { d_.assign(extent(n), v); }
    T& operator()(long i) { assert(i >= 1 && static_cast<std::size_t>(i) <= d_.size()); return d_[i - 1]; }
    const T& operator()(long i) const { assert(i >= 1 && static_cast<std::size_t>(i) <= d_.size()); return d_[i - 1]; }
    long size() const { return static_cast<long>(d_.size()); }
    bool empty() const { return d_.empty(); }
    void fill(T v) { std::fill(d_.begin(), d_.end(), v); }
    T* data() { return d_.data(); }
    const T* data() const { return d_.data(); }
    // Exposes the 0-based storage to code that clears or grows the list directly.
    std::vector<T>& vec() { return d_; }
    const std::vector<T>& vec() const { return d_; }
    auto begin() { return d_.begin(); }
    auto end() { return d_.end(); }
    auto begin() const { return d_.begin(); }
    auto end() const { return d_.end(); }
private:
    std::vector<T> d_;
};

// Two-dimensional column-major array: the first index varies fastest, so each column of n1 entries
// is contiguous. With n1 = 3, element (2, 4) sits at 1 + 3*3 = 10.
template <class T>
class FArray2 {
public:
    FArray2() = default;
    FArray2(long n1, long n2, T v = T{}) { resize(n1, n2, v); }
    // Like FArray1::resize, this drops the old contents. Extents that clamp to zero leave an empty
    // array, on which every access fails the assert.
    void resize(long n1, long n2, T v = T{}) {
        n1_ = extent(n1); n2_ = extent(n2); d_.assign(n1_ * n2_, v);
    }
    T& operator()(long i, long j) { return d_[idx(i, j)]; }
    const T& operator()(long i, long j) const { return d_[idx(i, j)]; }
    long size1() const { return static_cast<long>(n1_); }
    long size2() const { return static_cast<long>(n2_); }
    void fill(T v) { std::fill(d_.begin(), d_.end(), v); }
    T* data() { return d_.data(); }
    const T* data() const { return d_.data(); }
private:
    std::size_t idx(long i, long j) const {
        assert(i >= 1 && static_cast<std::size_t>(i) <= n1_ && j >= 1 && static_cast<std::size_t>(j) <= n2_);
        return static_cast<std::size_t>(i - 1) + n1_ * static_cast<std::size_t>(j - 1);
    }
    std::size_t n1_ = 0, n2_ = 0;
    std::vector<T> d_;
};

// Three-dimensional column-major array: i varies fastest, then j, then k. With n1 = 2 and n2 = 3,
// element (2, 1, 3) sits at 1 + 2*(0 + 3*2) = 13.
template <class T>
class FArray3 {
public:
    FArray3() = default;
    FArray3(long n1, long n2, long n3, T v = T{}) { resize(n1, n2, n3, v); }
    void resize(long n1, long n2, long n3, T v = T{}) {
        n1_ = extent(n1); n2_ = extent(n2); n3_ = extent(n3); d_.assign(n1_ * n2_ * n3_, v);
    }
    T& operator()(long i, long j, long k) { return d_[idx(i, j, k)]; }
    const T& operator()(long i, long j, long k) const { return d_[idx(i, j, k)]; }
    long size1() const { return static_cast<long>(n1_); }
    long size2() const { return static_cast<long>(n2_); }
    long size3() const { return static_cast<long>(n3_); }
    void fill(T v) { std::fill(d_.begin(), d_.end(), v); }
    T* data() { return d_.data(); }
private:
    std::size_t idx(long i, long j, long k) const {
        assert(i >= 1 && static_cast<std::size_t>(i) <= n1_ && j >= 1 && static_cast<std::size_t>(j) <= n2_ &&
               k >= 1 && static_cast<std::size_t>(k) <= n3_);
        return static_cast<std::size_t>(i - 1) + n1_ * (static_cast<std::size_t>(j - 1) + n2_ * static_cast<std::size_t>(k - 1));
    }
    std::size_t n1_ = 0, n2_ = 0, n3_ = 0;
    std::vector<T> d_;
};

}  // namespace geo
