#include "sheets/writing/chunked_deflate.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include "sheets/errors.h"
#include "sheets/vector_registers.h"

namespace ratedesk {

// A chunk of a part: its bytes until compressed, then its compressed form.
struct DeflateChunk {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  bool last = false;
  std::string compressed;
  std::uint32_t crc = 0;
  std::exception_ptr failure;
};

namespace {

// Sheet XML is so repetitive that the fastest level loses little size. ISA-L
// at level 1 compresses a rate-template sheet at about 1 GB/s with the size
// zlib gives at its level 1 (346 MB/s); libdeflate's level 1 (590 MB/s)
// cannot end a piece with a sync flush, so a part could not be split.
constexpr int kLevel = 1;
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kMostWaiting = 4;  // chunks per producer before it compresses one itself

// Upper bound of a chunk's compressed size: stored blocks cost 5 bytes per
// 64 KiB, the sync flush's empty stored block 5 more.
std::size_t compressedBound(std::size_t size) { return size + size / 1024 + 1024; }

// One compressor a thread: ISA-L's level 1 wants a work buffer of its own.
class ChunkCompressor {
 public:
  ChunkCompressor() : m_levelBuffer(ISAL_DEF_LVL1_DEFAULT) {}

  // Compresses bytes as a piece of a raw deflate stream: with a sync flush,
  // or ending the stream when last.
  void compress(const char* bytes, std::size_t size, bool last, std::string& out) {
    // Into a buffer of the thread's, not zeroed for every chunk.
    const std::size_t bound = compressedBound(size);
    if (m_out.size() < bound) m_out.reset(new char[bound], bound);
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = kLevel;
    stream.level_buf = m_levelBuffer.data();
    stream.level_buf_size = static_cast<std::uint32_t>(m_levelBuffer.size());
    stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
    stream.end_of_stream = last ? 1 : 0;
    static char nothing = 0;
    stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(size > 0 ? bytes : &nothing));
    stream.avail_in = static_cast<std::uint32_t>(size);
    stream.next_out = reinterpret_cast<std::uint8_t*>(m_out.data());
    stream.avail_out = static_cast<std::uint32_t>(bound);
    const int status = isal_deflate(&stream);
    clearUpperVectors();
    const bool whole = stream.avail_in == 0 && stream.avail_out > 0 &&
                       stream.internal_state.state == (last ? ZSTATE_END : ZSTATE_NEW_HDR);
    if (status != COMP_OK || !whole)
      throw SaveError("the workbook could not be compressed (deflate status " + std::to_string(status) + ")");
    out.assign(m_out.data(), bound - stream.avail_out);
  }

 private:
  // Bytes that need not be zeroed when allocated.
  class Buffer {
   public:
    void reset(char* bytes, std::size_t size) {
      m_bytes.reset(bytes);
      m_size = size;
    }
    char* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

   private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
  };
  std::vector<std::uint8_t> m_levelBuffer;
  Buffer m_out;
};

ChunkCompressor& threadCompressor() {
  thread_local ChunkCompressor compressor;
  return compressor;
}

std::uint32_t crcOf(const char* bytes, std::size_t size, std::uint32_t crc = 0) {
  const std::uint32_t out = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes), size);
  clearUpperVectors();
  return out;
}

// ISA-L picks its code for the processor on a function's first call, writing
// a shared pointer: make those first calls once, before a second thread runs.
void chooseCompressorCode() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string out;
    const char sample[] = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    threadCompressor().compress(sample, sizeof sample - 1, false, out);
    threadCompressor().compress(sample, sizeof sample - 1, true, out);
    crcOf(sample, sizeof sample - 1);
  });
}

// ISA-L counts a call's bytes in 32 bits; the output bound must fit too.
void checkSize(std::size_t size) {
  if (size > 0xFFFFFFFFu / 2) throw SaveError("a part of the workbook is too large to compress in one piece");
}

void compressChunk(DeflateChunk& chunk) {
  try {
    checkSize(chunk.size);
    threadCompressor().compress(chunk.bytes.get(), chunk.size, chunk.last, chunk.compressed);
    chunk.crc = crcOf(chunk.bytes.get(), chunk.size);
  } catch (...) {
    chunk.failure = std::current_exception();
  }
  chunk.bytes.reset();
}

}  // namespace

CompressedPart deflateWhole(std::string_view bytes) {
  checkSize(bytes.size());
  CompressedPart part;
  part.pieces.emplace_back();
  threadCompressor().compress(bytes.data(), bytes.size(), true, part.pieces.back());
  part.crc = crcOf(bytes.data(), bytes.size());
  part.size = bytes.size();
  part.compressedSize = part.pieces.back().size();
  return part;
}

DeflateWork::DeflateWork(int producers) : m_producers(producers) { chooseCompressorCode(); }

DeflateWork::~DeflateWork() = default;

void DeflateWork::producerDone() {
  std::lock_guard<std::mutex> guard(m_lock);
  --m_producers;
  m_changed.notify_all();
}

void DeflateWork::submit(std::shared_ptr<DeflateChunk> chunk) {
  bool crowded = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_waiting.push_back(std::move(chunk));
    crowded = m_waiting.size() > kMostWaiting;
  }
  m_changed.notify_all();
  if (crowded) runOne();
}

bool DeflateWork::runOne() {
  std::shared_ptr<DeflateChunk> chunk;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_waiting.empty()) return false;
    chunk = std::move(m_waiting.front());
    m_waiting.pop_front();
    ++m_running;
  }
  compressChunk(*chunk);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    --m_running;
  }
  m_changed.notify_all();
  return true;
}

void DeflateWork::runUntilDone() {
  for (;;) {
    if (runOne()) continue;
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return !m_waiting.empty() || (m_producers <= 0 && m_running == 0); });
    if (m_waiting.empty()) return;
  }
}

DeflateWriter::DeflateWriter(DeflateWork& work) : m_work(work) {}

char* DeflateWriter::reserve(std::size_t n) {
  if (m_used + n > m_capacity) {
    if (m_used > 0) seal(false);
    const std::size_t capacity = std::max(kChunkBytes, n);
    m_buffer.reset(new char[capacity]);
    m_capacity = capacity;
  }
  return m_buffer.get() + m_used;
}

void DeflateWriter::commit(const char* end) { m_used = static_cast<std::size_t>(end - m_buffer.get()); }

void DeflateWriter::append(std::string_view bytes) {
  char* at = reserve(bytes.size());
  std::memcpy(at, bytes.data(), bytes.size());
  commit(at + bytes.size());
}

void DeflateWriter::seal(bool last) {
  auto chunk = std::make_shared<DeflateChunk>();
  chunk->bytes = std::move(m_buffer);
  chunk->size = m_used;
  chunk->last = last;
  m_capacity = 0;
  m_used = 0;
  m_chunks.push_back(chunk);
  m_work.submit(std::move(chunk));
}

void DeflateWriter::close() {
  if (m_closed) return;
  m_closed = true;
  seal(true);  // the last chunk ends the stream, also when it is empty
}

CompressedPart DeflateWriter::take() {
  if (!m_closed) throw SaveError("a part of the workbook was not finished");
  CompressedPart part;
  part.pieces.reserve(m_chunks.size());
  for (const auto& chunk : m_chunks) {
    if (chunk->failure) std::rethrow_exception(chunk->failure);
    part.crc = static_cast<std::uint32_t>(crc32_combine(part.crc, chunk->crc, static_cast<z_off_t>(chunk->size)));
    part.size += chunk->size;
    part.compressedSize += chunk->compressed.size();
    part.pieces.push_back(std::move(chunk->compressed));
  }
  m_chunks.clear();
  return part;
}

}  // namespace ratedesk
