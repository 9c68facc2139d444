// Bytes made on a helper thread a few blocks ahead of their reader: a large
// part is inflated while the scanner reads what came before (a user of the
// run-ahead helper, sheets/parallel/run_ahead.h).
//
// Each read of blockSize bytes takes one call of the producer, in order, so
// the reader sees the same bytes and the same failure at the same place as
// if it called the producer itself; the producer's exceptions come out of
// the read that would have made that call. At most kAhead blocks are made
// ahead of the one being read. The helper is joined when the ReadAhead is
// destroyed, also when the reader stops early; until then the producer and
// what it reads must stay where they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "sheets/parallel/run_ahead.h"

namespace ratedesk {

class ReadAhead {
 public:
  // produce(buffer, capacity) as XlsxPartStream::read: 0 at the end.
  using Producer = std::function<std::size_t(char*, std::size_t)>;
  // Starts making blocks ahead; nullptr where the budget or the system gives
  // no helper thread (the caller then calls the producer itself).
  static std::unique_ptr<ReadAhead> start(Producer produce, std::size_t blockSize);

  std::size_t read(char* buffer, std::size_t capacity);

 private:
  ReadAhead(Producer produce, std::size_t blockSize);
  bool make(std::uint64_t k);  // on the helper

  static constexpr std::size_t kAhead = 2;  // blocks made before the reader takes them
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  const Producer m_produce;
  const std::size_t m_blockSize;
  Block m_blocks[kAhead + 1];  // block k in m_blocks[k % (kAhead + 1)]
  // The reader's: the next block to take, and of the one it holds (block
  // m_next - 1, once taken) the bytes it has read.
  std::uint64_t m_next = 0;
  std::size_t m_taken = 0;
  std::size_t m_size = 0;
  bool m_ended = false;
  RunAhead m_ahead;  // last: joined before the blocks go
};

}  // namespace ratedesk
