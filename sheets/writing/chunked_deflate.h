// Raw deflate streams (the form a zip entry holds) built in chunks that
// compress independently, so that the parts of a save can be compressed by
// more than one thread and written straight into the compressor.
//
// Every chunk but the last of a part ends with a sync flush (an empty stored
// block, byte-aligned), so the compressed chunks joined in order are one
// valid stream. The chunks of every part of a save go into one DeflateWork,
// which each thread of the save runs when it has nothing else to do; the
// producer of a part runs chunks itself when too many wait, so the bytes
// waiting to be compressed stay a few chunks however large the part.
//
//   DeflateWork work(1);                    // one producer
//   DeflateWriter part(work);
//   part.append("<worksheet>...");
//   part.close();
//   work.producerDone();
//   work.runUntilDone();
//   CompressedPart done = part.take();
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ratedesk {

// A part's compressed bytes and what the zip directory says of them.
struct CompressedPart {
  std::vector<std::string> pieces;  // joined in order: one raw deflate stream
  std::uint32_t crc = 0;            // CRC-32 of the uncompressed bytes
  std::uint64_t size = 0;           // uncompressed bytes
  std::uint64_t compressedSize = 0;
};

// The bytes compressed at once into one raw deflate stream, at the level
// every part is compressed at. Throws SaveError when the compressor fails.
CompressedPart deflateWhole(std::string_view bytes);

struct DeflateChunk;

// The chunks waiting to be compressed, shared by the producers of a save.
// Safe to use from several threads.
class DeflateWork {
 public:
  // producers: how many threads will call producerDone().
  explicit DeflateWork(int producers);
  ~DeflateWork();
  DeflateWork(const DeflateWork&) = delete;
  DeflateWork& operator=(const DeflateWork&) = delete;

  // One producer has added its last chunk (or given up).
  void producerDone();
  // Compresses waiting chunks until every producer is done and every chunk
  // is compressed, also those another thread is compressing.
  void runUntilDone();

 private:
  friend class DeflateWriter;
  void submit(std::shared_ptr<DeflateChunk> chunk);  // runs one itself when too many wait
  bool runOne();                                     // false when none waits

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::shared_ptr<DeflateChunk>> m_waiting;
  int m_producers;
  int m_running = 0;
};

// One part being written: its bytes are cut into chunks handed to the work.
class DeflateWriter {
 public:
  explicit DeflateWriter(DeflateWork& work);

  // Room for at least n more bytes at the end of the part; write there and
  // then commit() the end of what was written. Valid until the next call.
  char* reserve(std::size_t n);
  void commit(const char* end);
  void append(std::string_view bytes);

  // The part's last bytes are in.
  void close();
  // The compressed part, once the work has run every chunk. Throws SaveError
  // when a chunk could not be compressed.
  CompressedPart take();

 private:
  void seal(bool last);

  DeflateWork& m_work;
  std::unique_ptr<char[]> m_buffer;  // the chunk being filled, not zeroed
  std::size_t m_capacity = 0;
  std::size_t m_used = 0;
  std::vector<std::shared_ptr<DeflateChunk>> m_chunks;
  bool m_closed = false;
};

}  // namespace ratedesk
