#include "sheets/xlsx/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ratedesk {

std::unique_ptr<ReadAhead> ReadAhead::start(Producer produce, std::size_t blockSize) {
  std::unique_ptr<ReadAhead> ahead(new ReadAhead(std::move(produce), blockSize));
  if (!ahead->m_ahead.started()) return nullptr;
  ahead->m_ahead.allow(kAhead);
  return ahead;
}

ReadAhead::ReadAhead(Producer produce, std::size_t blockSize)
    : m_produce(std::move(produce)), m_blockSize(blockSize), m_ahead([this](std::uint64_t k) { return make(k); }) {}

bool ReadAhead::make(std::uint64_t k) {
  Block& block = m_blocks[k % (kAhead + 1)];
  if (!block.bytes) block.bytes.reset(new char[m_blockSize]);
  block.size = m_produce(block.bytes.get(), m_blockSize);
  return block.size > 0;
}

std::size_t ReadAhead::read(char* buffer, std::size_t capacity) {
  std::size_t copied = 0;
  while (copied < capacity && !m_ended) {
    if (m_taken == m_size) {
      if (copied > 0) break;  // the next block is the next read's
      bool made = false;
      try {
        made = m_ahead.waitFor(m_next);
      } catch (...) {
        m_ended = true;
        throw;
      }
      if (!made) {
        m_ended = true;  // never so: the reader stops at the empty last block
        break;
      }
      m_size = m_blocks[m_next % (kAhead + 1)].size;
      m_taken = 0;
      ++m_next;
      // The block before this one is read: its room may take the next.
      m_ahead.allow(m_next + kAhead);
      if (m_size == 0) m_ended = true;
      continue;
    }
    const std::size_t n = std::min(capacity - copied, m_size - m_taken);
    std::memcpy(buffer + copied, m_blocks[(m_next - 1) % (kAhead + 1)].bytes.get() + m_taken, n);
    copied += n;
    m_taken += n;
  }
  return copied;
}

}  // namespace ratedesk
