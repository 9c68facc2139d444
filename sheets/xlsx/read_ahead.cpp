/*
 * Runs the producer on its own thread and hands its blocks, in order, to one reader. Filled blocks
 * pass through m_ready and emptied buffers come back through m_spare, both under m_mutex, while
 * m_changed wakes whichever side waits. A block of size 0 is the last one: it marks the end or
 * carries the producer's exception.
 */
#include "sheets/xlsx/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ratedesk {

ReadAhead::ReadAhead(Producer produce, std::size_t blockSize)
    : m_produce(std::move(produce)), m_blockSize(blockSize), m_thread([this] { run(); }) {}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  // The thread uses the members, so it has to end before they go; a producer call under way is
  // waited for.
  m_thread.join();
}

void ReadAhead::run() {
  for (;;) {
    Block block;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [&] { return m_stop || m_ready.size() < kAhead; });
      if (m_stop) return;
      if (!m_spare.empty()) {
        block.bytes = std::move(m_spare.back());
        m_spare.pop_back();
      }
    }
    try {
      if (!block.bytes) block.bytes.reset(new char[m_blockSize]);
      // Called without the lock, so the reader can take finished blocks meanwhile.
      block.size = m_produce(block.bytes.get(), m_blockSize);
    } catch (...) {
      block.failure = std::current_exception();
    }
    // After a throw size is still 0, so a failure ends the thread too.
    const bool last = block.size == 0;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_ready.push_back(std::move(block));
    }
    m_changed.notify_all();
    if (last) return;
  }
}

std::size_t ReadAhead::read(char* buffer, std::size_t capacity) {
  std::size_t copied = 0;
  while (copied < capacity && !m_ended) {
    if (m_taken == m_current.size) {
      if (copied > 0) break;  // the next block is the next read's
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_current.bytes) m_spare.push_back(std::move(m_current.bytes));
      m_changed.wait(lock, [&] { return !m_ready.empty(); });
      m_current = std::move(m_ready.front());
      m_ready.pop_front();
      m_taken = 0;
      lock.unlock();
      m_changed.notify_all();
      if (m_current.failure) {
        m_ended = true;
        std::rethrow_exception(m_current.failure);
      }
      if (m_current.size == 0) m_ended = true;
      continue;
    }
    const std::size_t n = std::min(capacity - copied, m_current.size - m_taken);
    std::memcpy(buffer + copied, m_current.bytes.get() + m_taken, n);
    copied += n;
    m_taken += n;
  }
  return copied;
}

}  // namespace ratedesk
