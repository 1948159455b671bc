#pragma once
// A vector seen through a first element, a length and a stride, indexed from 1: a whole array, a
// column of a column-major matrix (contiguous) or a row of one (strided). The probabilistic
// methods hand such views to the limit-state evaluation so that one routine serves a single point
// and one point among the many columns of a parallel batch.
//
// A view owns nothing; the storage it looks at must outlive it.

#include <cassert>
#include <cstddef>
#include <type_traits>

#include "platform/indexedArray.h"

namespace probabilistic {

template <class T>
class VectorView {
public:
  using value_type = std::remove_const_t<T>;

  VectorView() = default;
  VectorView(T* first, std::ptrdiff_t size, std::ptrdiff_t stride = 1)
      : first_(first), size_(size > 0 ? size : 0), stride_(stride) {}

  // The whole of a 1-based array.
  VectorView(platform::Array<value_type>& a) : first_(a.data()), size_(a.size()) {}
  template <class U = T, std::enable_if_t<std::is_const_v<U>, int> = 0>
  VectorView(const platform::Array<value_type>& a) : first_(a.data()), size_(a.size()) {}
  // A read-only view of a writable one.
  template <class U = T, std::enable_if_t<std::is_const_v<U>, int> = 0>
  VectorView(const VectorView<value_type>& v) : first_(v.data()), size_(v.size()), stride_(v.stride()) {}

  T& operator()(std::ptrdiff_t i) const {
    assert(i >= 1 && i <= size_ && "vector view index out of bounds");
    return first_[(i - 1) * stride_];
  }

  std::ptrdiff_t size() const { return size_; }
  std::ptrdiff_t stride() const { return stride_; }
  T* data() const { return first_; }
  bool contiguous() const { return stride_ == 1 || size_ <= 1; }

private:
  T* first_ = nullptr;
  std::ptrdiff_t size_ = 0;
  std::ptrdiff_t stride_ = 1;
};

using RealVector = VectorView<double>;
using ConstRealVector = VectorView<const double>;
using IndexVector = VectorView<const int>;

// Column j (contiguous) and row i (strided) of a column-major matrix.
template <class T>
VectorView<T> columnView(platform::Matrix<T>& m, std::ptrdiff_t j) {
  return VectorView<T>(m.column(j), m.rows());
}
template <class T>
VectorView<const T> columnView(const platform::Matrix<T>& m, std::ptrdiff_t j) {
  return VectorView<const T>(m.column(j), m.rows());
}
template <class T>
VectorView<T> rowView(platform::Matrix<T>& m, std::ptrdiff_t i) {
  return VectorView<T>(m.columns() > 0 ? &m(i, 1) : nullptr, m.columns(), m.rows());
}
template <class T>
VectorView<const T> rowView(const platform::Matrix<T>& m, std::ptrdiff_t i) {
  return VectorView<const T>(m.columns() > 0 ? &m(i, 1) : nullptr, m.columns(), m.rows());
}

} // namespace probabilistic
