// Bytes made on a second thread a few blocks ahead of their reader: a large
// part is inflated while the scanner reads what came before.
//
// Each read of blockSize bytes takes one call of the producer, in order, so
// the reader sees the same bytes and the same failure at the same place as
// if it called the producer itself; the producer's exceptions come out of
// the read that would have made that call. The thread is joined when the
// ReadAhead is destroyed, also when the reader stops early.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ratedesk {

class ReadAhead {
 public:
  // produce(buffer, capacity) as XlsxPartStream::read: 0 at the end.
  using Producer = std::function<std::size_t(char*, std::size_t)>;
  ReadAhead(Producer produce, std::size_t blockSize);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  std::size_t read(char* buffer, std::size_t capacity);

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::exception_ptr failure;
  };
  void run();

  static constexpr std::size_t kAhead = 2;  // blocks made before the reader takes them
  const Producer m_produce;
  const std::size_t m_blockSize;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Block> m_ready;
  std::vector<std::unique_ptr<char[]>> m_spare;
  bool m_stop = false;
  Block m_current;  // the reader's
  std::size_t m_taken = 0;
  bool m_ended = false;
  std::thread m_thread;  // last: it starts once the rest is made
};

}  // namespace ratedesk
