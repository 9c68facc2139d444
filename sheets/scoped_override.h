// The one way a seam's implementation is installed: each seam keeps its
// current implementation in a slot of its own, and a scoped override puts
// another there for its lifetime and restores the previous one after.
//   ScriptedDesk desk;
//   ScopedDesk installed(desk);   // a ScopedOverride<Desk*> on the desk's slot
#pragma once

#include <utility>

namespace ratedesk {

template <class T>
class ScopedOverride {
 public:
  ScopedOverride(T& slot, T value) : m_slot(slot), m_previous(std::exchange(slot, std::move(value))) {}
  ~ScopedOverride() { m_slot = std::move(m_previous); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  T& m_slot;
  T m_previous;
};

}  // namespace ratedesk
