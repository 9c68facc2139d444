// Compound files: the container that .xls workbooks (and encrypted .xlsx
// packages) live in. A file of fixed-size sectors chained through a FAT, with
// a directory of named streams; small streams sit in 64-byte mini sectors of
// the root's mini stream. Versions 3 (512-byte sectors) and 4 (4096) are read.
//
//   FileSource file(path);
//   CompoundFile cf(file);
//   CompoundStream book = cf.openStream({"Workbook", "Book"});
//   book.read(0, 4, header);
//
// Every read is bounds-checked, every chain walk stops at a sector seen twice,
// and nothing allocated grows with anything but the file's size. Failures
// throw OpenError with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/platform/regular_file.h"

namespace ratedesk {

// Random-access bytes: a file on disk or a buffer in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Copies n bytes from offset into out; throws OpenError when they run past the end.
  virtual void read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const = 0;
};

// A file read on demand, so that a large workbook is never held twice.
// Throws OpenError for a missing or unreadable file, anything but a regular
// file, or one above kMaxSize.
class FileSource : public ByteSource {
 public:
  static constexpr std::uint64_t kMaxSize = std::uint64_t{512} << 20;  // 512 MiB
  explicit FileSource(const std::string& path);
  std::uint64_t size() const override { return m_file.size(); }
  void read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const override;

 private:
  RegularFile m_file;
};

// Bytes the caller keeps alive (the fuzzer's input, a test's buffer).
class BufferSource : public ByteSource {
 public:
  explicit BufferSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::uint64_t size() const override { return m_bytes.size(); }
  void read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const override;

 private:
  std::span<const std::uint8_t> m_bytes;
};

// One stream of a compound file, read from any position. Valid as long as the
// CompoundFile (and its ByteSource) it came from.
class CompoundStream : public ByteSource {
 public:
  std::uint64_t size() const override { return m_size; }
  // Copies n bytes from offset into out; throws OpenError past the stream's end.
  void read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const override;

 private:
  friend class CompoundFile;
  CompoundStream(const ByteSource* file, std::shared_ptr<const CompoundStream> container, std::uint32_t unitShift,
                 std::uint32_t sectorShift, std::vector<std::uint32_t> units, std::uint64_t size, std::string name);
  const ByteSource* m_file;                           // regular sectors: read from the file
  std::shared_ptr<const CompoundStream> m_container;  // mini sectors: read from the mini stream
  std::uint32_t m_unitShift;                          // log2 of the sector (or mini sector) size
  std::uint32_t m_sectorShift;                        // log2 of the file's sector size
  std::vector<std::uint32_t> m_units;                 // the chain, in stream order
  std::uint64_t m_size;
  std::string m_name;
};

class CompoundFile {
 public:
  // Reads the header, the FAT (with its DIFAT), the directory and the mini FAT.
  // Throws OpenError for anything that is not a sound compound file.
  explicit CompoundFile(const ByteSource& source);

  // Whether the root storage holds a stream of that name (ASCII case ignored).
  bool hasStream(std::string_view name) const;
  // The first of names that the root storage holds as a stream (ASCII case
  // ignored). Throws OpenError when it holds none of them, or the stream's
  // chain is broken, loops or runs past the file.
  CompoundStream openStream(std::initializer_list<std::string_view> names) const;

 private:
  struct Entry {
    std::string name;  // lower-cased ASCII, other characters as '?'
    std::uint8_t type = 0;
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };
  std::vector<std::uint32_t> readChain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                       std::uint64_t needed, const char* what) const;
  void readHeader();
  void readFat(std::span<const std::uint8_t> header);
  void readDirectory(std::uint32_t firstSector);
  void collectRootStreams();
  CompoundStream streamOf(const Entry& entry) const;
  std::vector<std::uint32_t> readTable(const std::vector<std::uint32_t>& sectors) const;

  const ByteSource& m_source;
  std::uint32_t m_sectorShift = 9;
  std::uint32_t m_miniShift = 6;
  std::uint32_t m_miniCutoff = 4096;
  std::uint32_t m_majorVersion = 3;
  std::uint64_t m_sectorCount = 0;  // sectors the file holds after the header
  std::vector<std::uint32_t> m_fat;
  std::vector<std::uint32_t> m_miniFat;
  std::vector<Entry> m_entries;
  std::vector<std::uint32_t> m_rootStreams;  // entry indexes, directory order
  std::shared_ptr<const CompoundStream> m_miniStream;
};

}  // namespace ratedesk
