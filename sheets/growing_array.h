// A growing array of trivially copyable values, for the large tables of a
// sheet (its cells, its text pool and where each text starts).
//
// A std::vector or std::string that grows by doubling copies its values
// into fresh memory at each step, and a reader that fills one of millions
// of cells pays for taking in every page of every step. Once it is large,
// this array lies in pages of its own (platform/pages.h), and growing
// remaps them (mremap on Linux; on Windows it commits the address space
// behind them): the values stay where they are in memory, and only the
// pages really written are ever taken in. Shrinking to fit hands the tail
// back without a copy. Small arrays use malloc, as a vector would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "sheets/platform/pages.h"

namespace ratedesk {

template <class T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray& other) { assign(other); }
  GrowingArray(GrowingArray&& other) noexcept { take(other); }
  GrowingArray& operator=(const GrowingArray& other) {
    if (this != &other) {
      clear();
      assign(other);
    }
    return *this;
  }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~GrowingArray() { release(); }

  T* data() { return m_data; }
  const T* data() const { return m_data; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_size; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }
  std::size_t size() const { return m_size; }
  std::size_t capacity() const { return m_capacity; }
  bool empty() const { return m_size == 0; }
  T& operator[](std::size_t i) { return m_data[i]; }
  const T& operator[](std::size_t i) const { return m_data[i]; }
  T& back() { return m_data[m_size - 1]; }
  const T& back() const { return m_data[m_size - 1]; }

  // Room for count values in all; never shrinks.
  void reserve(std::size_t count) {
    if (count > m_capacity) reallocate(count);
  }
  T& emplace_back() {
    if (m_size == m_capacity) grow(m_size + 1);
    return *new (m_data + m_size++) T();
  }
  void push_back(const T& value) {
    if (m_size == m_capacity) grow(m_size + 1);
    m_data[m_size++] = value;
  }
  // values may lie in the array itself.
  void append(const T* values, std::size_t count) {
    if (count == 0) return;
    if (count > m_capacity - m_size) {
      const bool inside = values >= m_data && values < m_data + m_size;
      const std::size_t at = inside ? static_cast<std::size_t>(values - m_data) : 0;
      grow(m_size + count);
      if (inside) values = m_data + at;
    }
    std::memcpy(static_cast<void*>(m_data + m_size), values, count * sizeof(T));
    m_size += count;
  }
  // Grows to count values, the new ones set to value; or drops the last.
  void resize(std::size_t count, const T& value = T()) {
    if (count > m_capacity) grow(count);
    for (std::size_t i = m_size; i < count; ++i) m_data[i] = value;
    m_size = count;
  }
  void clear() { m_size = 0; }
  void shrink_to_fit() {
    if (m_capacity > m_size) reallocate(m_size);
  }

 private:
  // Arrays of this many bytes or more lie in pages of their own.
  static constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

  static std::size_t pageRound(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

  void grow(std::size_t needed) { reallocate(std::max(needed, m_capacity * 2)); }

  // Makes the capacity exactly count values (rounded up to whole pages when
  // mapped), keeping the values.
  void reallocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T) / 2) throw std::bad_alloc();
    std::size_t bytes = count * sizeof(T);
    if (bytes >= kMappedFrom) {
      bytes = pageRound(bytes);
      void* moved = m_mapped ? resizePages(m_data, m_bytes, bytes) : nullptr;
      if (moved == nullptr) {
        // Into fresh pages, copied: from malloc's memory, or where the
        // pages cannot be resized.
        moved = mapPages(bytes);
        if (moved == nullptr) throw std::bad_alloc();
        if (m_size > 0) std::memcpy(moved, static_cast<const void*>(m_data), std::min(m_size, count) * sizeof(T));
        if (m_mapped) {
          unmapPages(m_data, m_bytes);
        } else {
          std::free(m_data);
        }
      }
      set(moved, bytes, true);
      return;
    }
    if (m_mapped) {
      // Shrunk below the mapped size: into malloc's memory.
      void* small = std::malloc(std::max<std::size_t>(bytes, 1));
      if (small == nullptr) throw std::bad_alloc();
      std::memcpy(small, static_cast<const void*>(m_data), std::min(m_size, count) * sizeof(T));
      unmapPages(m_data, m_bytes);
      set(small, bytes, false);
      return;
    }
    void* bigger = std::realloc(m_data, std::max<std::size_t>(bytes, 1));
    if (bigger == nullptr) throw std::bad_alloc();
    set(bigger, bytes, false);
  }

  void set(void* data, std::size_t bytes, bool mapped) {
    m_data = static_cast<T*>(data);
    m_bytes = bytes;
    m_mapped = mapped;
    m_capacity = bytes / sizeof(T);
    m_size = std::min(m_size, m_capacity);
  }

  void release() {
    if (m_data == nullptr) return;
    if (m_mapped) {
      unmapPages(m_data, m_bytes);
    } else {
      std::free(m_data);
    }
    m_data = nullptr;
    m_size = m_capacity = m_bytes = 0;
    m_mapped = false;
  }

  void assign(const GrowingArray& other) {
    reserve(other.m_size);
    if (other.m_size > 0) std::memcpy(static_cast<void*>(m_data), other.m_data, other.m_size * sizeof(T));
    m_size = other.m_size;
  }

  void take(GrowingArray& other) {
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_bytes = std::exchange(other.m_bytes, 0);
    m_mapped = std::exchange(other.m_mapped, false);
  }

  T* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
  std::size_t m_bytes = 0;  // of the allocation
  bool m_mapped = false;
};

}  // namespace ratedesk
