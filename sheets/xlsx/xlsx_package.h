// An Office Open XML package (a zip archive) opened with libzip, whose parts
// are inflated in chunks with their CRCs checked and their sizes capped:
// deflated parts by ISA-L (1.7 times as fast as zlib through libzip), any
// other by libzip.
// The package counts the bytes its parts really inflate to, for the readers'
// memory budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sheets/xlsx/zip_handles.h"

namespace ratedesk {

class XlsxPackage;
class ReadAhead;

// One part being inflated. Reads fail with OpenError on a damaged part.
class XlsxPartStream {
 public:
  // Never moved: the read-ahead's helper holds the stream's address.
  XlsxPartStream(const XlsxPartStream&) = delete;
  XlsxPartStream& operator=(const XlsxPartStream&) = delete;
  ~XlsxPartStream();
  // Inflates `capacity` bytes into buffer, fewer only at the end of the
  // part; 0 at its end, after the CRC has been checked. Throws OpenError when the part is damaged
  // or grows past its declared size (which open() held to the package's cap).
  std::size_t read(char* buffer, std::size_t capacity);
  // From now on inflates on a helper thread, blocks of blockSize bytes ahead
  // of read() (see ReadAhead), which then gives the same bytes and failures
  // as long as it is called for blockSize bytes (where the thread budget or
  // the system gives no helper, it reads in turn).
  void readAhead(std::size_t blockSize);
  const std::string& name() const { return m_name; }
  // The size the part's zip entry declares (which reads never pass).
  std::uint64_t declaredSize() const { return m_declared; }

 private:
  friend class XlsxPackage;
  struct Inflater;  // ISA-L's state, for a deflated part
  XlsxPartStream(ZipFile file, std::unique_ptr<Inflater> inflater, std::string name, std::uint64_t declared,
                 std::uint64_t* inflated);
  std::size_t produce(char* buffer, std::size_t capacity);
  std::size_t readFile(char* buffer, std::size_t capacity);
  std::size_t inflate(char* buffer, std::size_t capacity);
  void finish();
  ZipFile m_file;
  std::unique_ptr<Inflater> m_inflater;
  std::string m_name;
  std::uint64_t m_declared;
  std::uint64_t m_got = 0;
  std::uint64_t* m_inflated;  // the package's count, of the bytes read() gave
  std::unique_ptr<ReadAhead> m_ahead;
};

class XlsxPackage {
 public:
  // The package in the file at path. Throws OpenError when it is not a
  // readable zip archive.
  static XlsxPackage openFile(const std::string& path);
  // The package in memory; bytes must outlive the package.
  static XlsxPackage openBuffer(std::string_view bytes);

  XlsxPackage(XlsxPackage&&) noexcept;
  XlsxPackage& operator=(XlsxPackage&&) noexcept;
  ~XlsxPackage();

  // Whether the package holds the part (names compare without case, as
  // package part names do).
  bool has(const std::string& partName) const;
  // The size the part's zip entry declares for its inflated bytes; 0 when
  // the part is missing.
  std::uint64_t declaredSize(const std::string& partName) const;
  // Starts inflating the part. Throws OpenError when it is missing, encrypted,
  // or declares a size beyond its cap.
  XlsxPartStream open(const std::string& partName) const;

  // The most bytes a part of that compressed size may inflate to: 100 times
  // its compressed size, but at least 64 MiB and at most 1 GiB. The part's
  // own size, not the package's: padding the package with another entry
  // buys a part nothing. A test may set one cap for every part instead.
  static std::uint64_t partCapFor(std::uint64_t compressedSize);
  void setPartCap(std::uint64_t bytes) { m_fixedCap = bytes; }

  // The bytes the parts read so far really inflated to, all parts together.
  std::uint64_t inflatedBytes() const { return m_inflated ? *m_inflated : 0; }

 private:
  explicit XlsxPackage(ZipArchive archive);
  ZipArchive m_archive;
  std::uint64_t m_fixedCap = 0;  // 0: each part's own cap
  std::unique_ptr<std::uint64_t> m_inflated = std::make_unique<std::uint64_t>(0);
};

}  // namespace ratedesk
