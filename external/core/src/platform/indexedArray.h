#pragma once
// Arrays indexed as the kernel uses them: 1-based positions, arrays indexed by a database id
// from 0 or any other lower bound, and column-major matrices with 1-based row and column. The
// index arithmetic lives here and nowhere else, so that no "- 1" is scattered over the kernel.
//
// Indices are checked in debug builds (the sanitizer build is one); optimised builds do not check.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class Array {
public:
  using value_type = T;

  Array() = default;
  // `size` elements, indexed from `lower` (1 by default).
  explicit Array(std::ptrdiff_t size, const T& init = T{}, std::ptrdiff_t lower = 1)
      : lower_(lower), values_(static_cast<std::size_t>(size > 0 ? size : 0), init) {}
  Array(std::initializer_list<T> values, std::ptrdiff_t lower = 1) : lower_(lower), values_(values) {}
  explicit Array(std::vector<T> values, std::ptrdiff_t lower = 1) : lower_(lower), values_(std::move(values)) {}

  // Elements lower..upper inclusive.
  static Array withBounds(std::ptrdiff_t lower, std::ptrdiff_t upper, const T& init = T{}) {
    return Array(upper - lower + 1, init, lower);
  }

  T& operator()(std::ptrdiff_t i) { return values_[offset(i)]; }
  const T& operator()(std::ptrdiff_t i) const { return values_[offset(i)]; }

  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(values_.size()); }
  bool empty() const { return values_.empty(); }
  std::ptrdiff_t lower() const { return lower_; }
  std::ptrdiff_t upper() const { return lower_ + size() - 1; }

  // Keeps the lower bound and the values that still fit; new elements get `init`.
  void resize(std::ptrdiff_t size, const T& init = T{}) {
    values_.resize(static_cast<std::size_t>(size > 0 ? size : 0), init);
  }
  void assign(std::ptrdiff_t size, const T& init = T{}, std::ptrdiff_t lower = 1) {
    lower_ = lower;
    values_.assign(static_cast<std::size_t>(size > 0 ? size : 0), init);
  }
  void fill(const T& value) { values_.assign(values_.size(), value); }

  T* data() { return values_.data(); }
  const T* data() const { return values_.data(); }
  auto begin() { return values_.begin(); }
  auto end() { return values_.end(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  std::vector<T>& values() { return values_; }
  const std::vector<T>& values() const { return values_; }

  bool operator==(const Array&) const = default;

private:
  std::size_t offset(std::ptrdiff_t i) const {
    assert(i >= lower_ && i - lower_ < size() && "array index out of bounds");
    return static_cast<std::size_t>(i - lower_);
  }

  std::ptrdiff_t lower_ = 1;
  std::vector<T> values_;
};

// A column-major matrix with 1-based row and column: element (i, j) follows (i - 1, j), and the
// first column is stored whole before the second, as the kernel's routines and files expect.
template <class T>
class Matrix {
public:
  using value_type = T;

  Matrix() = default;
  Matrix(std::ptrdiff_t rows, std::ptrdiff_t columns, const T& init = T{})
      : rows_(rows > 0 ? rows : 0), columns_(columns > 0 ? columns : 0),
        values_(static_cast<std::size_t>(rows_ * columns_), init) {}

  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) { return values_[offset(i, j)]; }
  const T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const { return values_[offset(i, j)]; }

  std::ptrdiff_t rows() const { return rows_; }
  std::ptrdiff_t columns() const { return columns_; }
  std::ptrdiff_t size() const { return rows_ * columns_; }

  void assign(std::ptrdiff_t rows, std::ptrdiff_t columns, const T& init = T{}) {
    rows_ = rows > 0 ? rows : 0;
    columns_ = columns > 0 ? columns : 0;
    values_.assign(static_cast<std::size_t>(rows_ * columns_), init);
  }
  void fill(const T& value) { values_.assign(values_.size(), value); }
  // The shape (rows, columns) on the storage the matrix has where it is large enough, which keeps
  // what it held (grown storage holds T{}): for work storage kept from call to call, written
  // before it is read, where assign would write every element at every call.
  void reshape(std::ptrdiff_t rows, std::ptrdiff_t columns) {
    rows_ = rows > 0 ? rows : 0;
    columns_ = columns > 0 ? columns : 0;
    if (values_.size() < static_cast<std::size_t>(rows_ * columns_)) values_.resize(static_cast<std::size_t>(rows_ * columns_));
  }

  // Column j as contiguous storage of `rows()` elements.
  T* column(std::ptrdiff_t j) { return values_.data() + offset(1, j); }
  const T* column(std::ptrdiff_t j) const { return values_.data() + offset(1, j); }

  T* data() { return values_.data(); }
  const T* data() const { return values_.data(); }
  std::vector<T>& values() { return values_; }
  const std::vector<T>& values() const { return values_; }

  bool operator==(const Matrix&) const = default;

private:
  std::size_t offset(std::ptrdiff_t i, std::ptrdiff_t j) const {
    assert(i >= 1 && i <= rows_ && j >= 1 && j <= columns_ && "matrix index out of bounds");
    return static_cast<std::size_t>((j - 1) * rows_ + (i - 1));
  }

  std::ptrdiff_t rows_ = 0;
  std::ptrdiff_t columns_ = 0;
  std::vector<T> values_;
};

// A column-major three-dimensional array with 1-based indices: element (i, j, k) follows
// (i - 1, j, k), then j, then k.
template <class T>
class Array3 {
public:
  using value_type = T;

  Array3() = default;
  Array3(std::ptrdiff_t n1, std::ptrdiff_t n2, std::ptrdiff_t n3, const T& init = T{})
      : n1_(n1 > 0 ? n1 : 0), n2_(n2 > 0 ? n2 : 0), n3_(n3 > 0 ? n3 : 0),
        values_(static_cast<std::size_t>(n1_ * n2_ * n3_), init) {}

  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k) { return values_[offset(i, j, k)]; }
  const T& operator()(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k) const { return values_[offset(i, j, k)]; }

  std::ptrdiff_t extent(int dimension) const { return dimension == 1 ? n1_ : dimension == 2 ? n2_ : n3_; }
  T* data() { return values_.data(); }
  const T* data() const { return values_.data(); }

  bool operator==(const Array3&) const = default;

private:
  std::size_t offset(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k) const {
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_ && "array index out of bounds");
    return static_cast<std::size_t>(((k - 1) * n2_ + (j - 1)) * n1_ + (i - 1));
  }

  std::ptrdiff_t n1_ = 0, n2_ = 0, n3_ = 0;
  std::vector<T> values_;
};

// A column-major array of `Rank` dimensions with 1-based indices: the first index varies fastest,
// then the second, and so on. Any element type works, bool included (the storage is a plain block,
// so that an element is always a real object that can be referred to). Extents below 0 count as 0.
template <class T, int Rank>
class ArrayN {
public:
  using value_type = T;
  using Extents = std::array<std::ptrdiff_t, Rank>;

  ArrayN() = default;
  explicit ArrayN(const Extents& extents, const T& init = T{}) { assign(extents, init); }
  ArrayN(const ArrayN& other) : extents_(other.extents_), size_(other.size_), values_(copyOf(other)) {}
  ArrayN(ArrayN&& other) noexcept
      : extents_(std::exchange(other.extents_, Extents{})), size_(std::exchange(other.size_, 0)),
        values_(std::move(other.values_)) {}
  ArrayN& operator=(const ArrayN& other) {
    if (this != &other) {
      values_ = copyOf(other);
      extents_ = other.extents_;
      size_ = other.size_;
    }
    return *this;
  }
  ArrayN& operator=(ArrayN&& other) noexcept {
    extents_ = std::exchange(other.extents_, Extents{});
    size_ = std::exchange(other.size_, 0);
    values_ = std::move(other.values_);
    return *this;
  }

  // Element (i1, ..., iRank), each index from 1.
  template <class... Index>
  T& operator()(Index... indices) {
    static_assert(sizeof...(Index) == Rank, "one index per dimension");
    return values_[offset({static_cast<std::ptrdiff_t>(indices)...})];
  }
  template <class... Index>
  const T& operator()(Index... indices) const {
    static_assert(sizeof...(Index) == Rank, "one index per dimension");
    return values_[offset({static_cast<std::ptrdiff_t>(indices)...})];
  }

  // Element k (from 1) in storage order.
  T& element(std::ptrdiff_t k) {
    assert(k >= 1 && k <= size_ && "array index out of bounds");
    return values_[k - 1];
  }
  const T& element(std::ptrdiff_t k) const {
    assert(k >= 1 && k <= size_ && "array index out of bounds");
    return values_[k - 1];
  }

  // Extent of dimension d (from 1).
  std::ptrdiff_t extent(int d) const { return extents_[static_cast<std::size_t>(d - 1)]; }
  const Extents& extents() const { return extents_; }
  std::ptrdiff_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // New extents, every element `init`; the old elements are released.
  void assign(const Extents& extents, const T& init = T{}) {
    Extents clipped{};
    std::ptrdiff_t size = 1;
    for (std::size_t d = 0; d < Rank; ++d) {
      clipped[d] = extents[d] > 0 ? extents[d] : 0;
      size *= clipped[d];
    }
    values_ = size > 0 ? std::make_unique<T[]>(static_cast<std::size_t>(size)) : nullptr;
    std::fill(values_.get(), values_.get() + size, init);
    extents_ = clipped;
    size_ = size;
  }
  // Releases every element; all extents become 0.
  void clear() {
    values_.reset();
    extents_ = Extents{};
    size_ = 0;
  }

  T* begin() { return values_.get(); }
  T* end() { return values_.get() + size_; }
  const T* begin() const { return values_.get(); }
  const T* end() const { return values_.get() + size_; }

  bool operator==(const ArrayN& other) const {
    return extents_ == other.extents_ && std::equal(begin(), end(), other.begin());
  }

private:
  static std::unique_ptr<T[]> copyOf(const ArrayN& other) {
    if (other.size_ == 0) return nullptr;
    auto values = std::make_unique<T[]>(static_cast<std::size_t>(other.size_));
    std::copy(other.begin(), other.end(), values.get());
    return values;
  }

  std::size_t offset(const Extents& indices) const {
    std::ptrdiff_t result = 0;
    for (std::size_t d = Rank; d-- > 0;) {
      assert(indices[d] >= 1 && indices[d] <= extents_[d] && "array index out of bounds");
      result = result * extents_[d] + (indices[d] - 1);
    }
    return static_cast<std::size_t>(result);
  }

  Extents extents_{};
  std::ptrdiff_t size_ = 0;
  std::unique_ptr<T[]> values_;
};

} // namespace platform
