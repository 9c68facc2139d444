// How large a worksheet's cell table is made before its cells come: growing
// it by doubling would cost half again its memory and a copy of it.
//
// A <dimension> sizes it once, when it is no larger than the part could
// fill (it never sets the sheet's counts). A large part without one is
// sized from what the windows read side by side held, once the first has
// been read, and again when that falls short. Used on the reading thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sheets/sheet.h"

namespace ratedesk {

class CellTableSizing {
 public:
  // declared: the part's size; mostCells: the most cells it could hold.
  CellTableSizing(SheetBuilder& builder, std::uint64_t declared, std::uint64_t mostCells)
      : m_builder(builder), m_declared(declared), m_mostCells(mostCells) {}

  // The ref of the part's <dimension> ("A1:AD100000"), or nullptr.
  void fromDimension(const char* ref);
  // Before a window of windowBytes is read side by side.
  void beforeWindow(std::size_t windowBytes);
  // A stretch read side by side was added: its cells and its bytes.
  void added(std::size_t cells, std::size_t bytes) {
    m_cells += cells;
    m_bytes += bytes;
  }

 private:
  SheetBuilder& m_builder;
  const std::uint64_t m_declared;
  const std::uint64_t m_mostCells;
  std::uint64_t m_cells = 0;  // what the windows read side by side held
  std::uint64_t m_bytes = 0;
  bool m_dimensioned = false;  // sized from a <dimension>
  bool m_sized = false;        // or from the windows
};

}  // namespace ratedesk
