// The one way a seam's implementation is installed: each seam keeps its
// current implementation in a slot of its own (a SeamSlot), and a scoped
// override puts another there for its lifetime and restores the previous one
// after.
//   ScriptedDesk desk;
//   ScopedDesk installed(desk);   // a SeamSlot<Desk, DeskError>::Scoped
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

// The slot of a seam: the implementation installed for the process, none at
// first. Defined once per seam, beside its current...() function:
//   SeamSlot<Desk, DeskError> g_desk("no desk is installed to show dialogs and messages");
//   Desk& currentDesk() { return g_desk.current(); }
//   ScopedDesk::ScopedDesk(Desk& desk) : Scoped(g_desk, desk) {}
template <class Seam, class Missing>
class SeamSlot {
 public:
  explicit constexpr SeamSlot(const char* missing) : m_missing(missing) {}
  SeamSlot(const SeamSlot&) = delete;
  SeamSlot& operator=(const SeamSlot&) = delete;

  // The installed implementation. Throws Missing with the slot's text when none is.
  Seam& current() const {
    if (m_installed == nullptr) throw Missing(m_missing);
    return *m_installed;
  }

  // The installed implementation; nullptr when none is, for a seam that may
  // be left out.
  Seam* installed() const { return m_installed; }

  // Installs an implementation for its lifetime and restores the previous one after.
  class Scoped : public ScopedOverride<Seam*> {
   public:
    Scoped(SeamSlot& slot, Seam& seam) : ScopedOverride<Seam*>(slot.m_installed, &seam) {}
  };

 private:
  Seam* m_installed = nullptr;
  const char* m_missing;
};

}  // namespace ratedesk
