/*
 * Turns the raw bytes of a compound file into named streams that read like contiguous files. The
 * CompoundFile constructor loads the header, the FAT, the directory, the mini FAT and the root's
 * own stream in that order, since each step relies on tables filled by earlier ones. openStream
 * then finds a name among the root's streams and resolves its whole sector chain, so that
 * CompoundStream::read only has to translate offsets. A stream in mini sectors reads through the
 * root's stream, which in turn reads from the ByteSource.
 */
#include "sheets/xls/compound_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sheets/errors.h"
#include "sheets/xls/little_endian.h"

namespace ratedesk {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;  // above: markers (free, end of chain, FAT, DIFAT)
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint8_t kStorageEntry = 1;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;
constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string pastEnd(std::uint64_t offset, std::size_t n, std::uint64_t size) {
  return "the file is cut off: " + std::to_string(n) + " bytes at offset " + std::to_string(offset) +
         " lie past its end (" + std::to_string(size) + " bytes)";
}

// "600 MiB, more than the 512 MiB"; in bytes when both round to the same
// MiB, as for a file one byte over.
std::string beyondCap(std::uint64_t size, std::uint64_t cap) {
  if (size >> 20 != cap >> 20) {
    return std::to_string(size >> 20) + " MiB, more than the " + std::to_string(cap >> 20) + " MiB";
  }
  return std::to_string(size) + " bytes, more than the " + std::to_string(cap) + " bytes (" +
         std::to_string(cap >> 20) + " MiB)";
}

}  // namespace

FileSource::FileSource(const std::string& path) : m_file(path) {
  if (m_file.size() > kMaxSize) {
    throw OpenError("the file holds " + beyondCap(m_file.size(), kMaxSize) + " a workbook may have");
  }
}

void FileSource::read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const {
  const std::uint64_t size = m_file.size();
  // Subtracting from size, once offset is known not to exceed it, avoids the wrap-around that
  // offset + n could suffer.
  if (offset > size || n > size - offset) throw OpenError(pastEnd(offset, n, size));
  // The range was inside the file a moment ago, so a short read means that the file has changed
  // since.
  if (m_file.readAt(offset, n, out) != n) throw OpenError("the file shrank while it was read");
}

void BufferSource::read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const {
  if (offset > m_bytes.size() || n > m_bytes.size() - offset) throw OpenError(pastEnd(offset, n, m_bytes.size()));
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(out, m_bytes.data() + offset, n);
}

// A null container marks a stream of regular sectors. With a container, units are mini sector
// numbers and unitShift is the mini sector size.
CompoundStream::CompoundStream(const ByteSource* file, std::shared_ptr<const CompoundStream> container,
                               std::uint32_t unitShift, std::uint32_t sectorShift, std::vector<std::uint32_t> units,
                               std::uint64_t size, std::string name)
    : m_file(file),
      m_container(std::move(container)),
      m_unitShift(unitShift),
      m_sectorShift(sectorShift),
      m_units(std::move(units)),
      m_size(size),
      m_name(std::move(name)) {}

// Splits the request into runs of adjacent units. With 512-byte units {5, 6, 9}, reading 600 bytes
// at offset 500 takes 524 bytes from the run 5-6, starting at 5 * 512 + 500 = 3060 (3572 in the
// file, after the header sector), then 76 bytes from unit 9.
void CompoundStream::read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const {
  if (offset > m_size || n > m_size - offset) {
    throw OpenError("the " + m_name + " stream is cut off: " + std::to_string(n) + " bytes at offset " +
                    std::to_string(offset) + " lie past its end (" + std::to_string(m_size) + " bytes)");
  }
  const std::uint64_t unit = std::uint64_t{1} << m_unitShift;
  while (n > 0) {
    const std::size_t first = static_cast<std::size_t>(offset >> m_unitShift);
    const std::uint64_t inner = offset & (unit - 1);
    // Consecutive sectors are consecutive bytes underneath: read them at once.
    std::size_t last = first;
    // The last condition ends the run as soon as it covers the request, so a short read in a long
    // stream does not scan the rest of its chain.
    while (last + 1 < m_units.size() && m_units[last + 1] == m_units[last] + 1 &&
           (last + 1 - first) * unit < inner + n) {
      ++last;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, (last - first + 1) * unit - inner));
    // The unit number is widened to 64 bits before the shift, which would otherwise drop the high
    // bits of a large offset.
    const std::uint64_t at = (std::uint64_t{m_units[first]} << m_unitShift) + inner;
    if (m_container) {
      // Mini sector 0 starts at byte 0 of the container, so no header is skipped here.
      m_container->read(at, take, out);
    } else {
      // Sector 0 follows the header, which takes up one full sector whatever the sector size.
      m_file->read(at + (std::uint64_t{1} << m_sectorShift), take, out);
    }
    out += take;
    offset += take;
    n -= take;
  }
}

CompoundFile::CompoundFile(const ByteSource& source) : m_source(source) { readHeader(); }

void CompoundFile::readHeader() {
  if (m_source.size() < kHeaderSize) {
    throw OpenError("the file is too short to be a compound file (" + std::to_string(m_source.size()) + " bytes)");
  }
  std::array<std::uint8_t, kHeaderSize> header{};
  m_source.read(0, header.size(), header.data());
  if (!std::equal(kSignature.begin(), kSignature.end(), header.begin())) {
    throw OpenError("the file is not a compound file (its signature is wrong)");
  }
  m_majorVersion = u16At(header, 26);
  m_sectorShift = u16At(header, 30);
  m_miniShift = u16At(header, 32);
  // These limits keep every later shift and sector buffer in range: a sector holds at least one
  // 128-byte directory entry and at most 64 KiB.
  if (m_sectorShift < 7 || m_sectorShift > 16 || m_miniShift == 0 || m_miniShift > m_sectorShift) {
    throw OpenError("the compound file's header gives impossible sector sizes (2^" + std::to_string(m_sectorShift) +
                    " and 2^" + std::to_string(m_miniShift) + " bytes)");
  }
  m_miniCutoff = u32At(header, 56);
  const std::uint64_t sector = std::uint64_t{1} << m_sectorShift;
  // A partial last sector counts too: 1300 bytes with 512-byte sectors give (788 + 511) / 512 = 2.
  // A stream may end inside that sector, while a table or directory sector is read whole and fails
  // there.
  m_sectorCount = m_source.size() > sector ? (m_source.size() - sector + sector - 1) / sector : 0;
  readFat(header);
  readDirectory(u32At(header, 48));

  const std::uint32_t firstMiniFat = u32At(header, 60);
  if (firstMiniFat != kEndOfChain && firstMiniFat != kNoStream) {
    m_miniFat = readTable(readChain(m_fat, firstMiniFat, 0, "the mini FAT"));
  }
  const Entry& root = m_entries.front();
  // Without a root stream m_miniStream stays null, and streamOf refuses any non-empty stream that
  // would need it. The root itself is always read from regular sectors, so this call does not
  // depend on m_miniStream.
  if (root.size > 0) {
    m_miniStream = std::make_shared<const CompoundStream>(streamOf(root));
  }
  collectRootStreams();
}

void CompoundFile::readFat(std::span<const std::uint8_t> header) {
  const std::uint32_t fatSectors = u32At(header, 44);
  // Checked before the reserve below, so that a false count cannot claim more memory than the
  // file's sectors justify.
  if (fatSectors == 0 || fatSectors > m_sectorCount) {
    throw OpenError("the compound file's header claims " + std::to_string(fatSectors) +
                    " FAT sectors, but the file holds " + std::to_string(m_sectorCount) + " sectors");
  }
  std::vector<std::uint32_t> fatIds;
  fatIds.reserve(fatSectors);
  for (std::size_t i = 0; i < kHeaderDifatEntries && fatIds.size() < fatSectors; ++i) {
    fatIds.push_back(u32At(header, 76 + 4 * i));
  }
  // The FAT sectors beyond the first 109 are listed in DIFAT sectors, each
  // ending with the number of the next.
  const std::size_t perDifat = (std::size_t{1} << m_sectorShift) / 4 - 1;
  std::vector<bool> seen(m_sectorCount);
  std::vector<std::uint8_t> buf(std::size_t{1} << m_sectorShift);
  std::uint32_t difat = u32At(header, 68);
  // A 512-byte DIFAT sector lists 127 FAT sectors and a link. For 200 FAT sectors the header gives
  // 109 and the first DIFAT sector the other 91, after which the link is not followed.
  while (fatIds.size() < fatSectors) {
    if (difat >= m_sectorCount) throw OpenError("the compound file's DIFAT ends before it lists every FAT sector");
    if (seen[difat]) throw OpenError("the compound file's DIFAT chain loops back on itself");
    seen[difat] = true;
    m_source.read((std::uint64_t{difat} + 1) << m_sectorShift, buf.size(), buf.data());
    for (std::size_t i = 0; i < perDifat && fatIds.size() < fatSectors; ++i) fatIds.push_back(u32At(buf, 4 * i));
    difat = u32At(buf, 4 * perDifat);
  }
  m_fat = readTable(fatIds);
}

// Joins the given sectors, in order, into one array of 32-bit entries, where entry i names the
// sector that follows sector i. The order of the list therefore decides which sector each entry
// describes.
std::vector<std::uint32_t> CompoundFile::readTable(const std::vector<std::uint32_t>& sectors) const {
  const std::size_t sectorSize = std::size_t{1} << m_sectorShift;
  std::vector<std::uint32_t> table;
  table.reserve(sectors.size() * (sectorSize / 4));
  std::vector<std::uint8_t> buf(sectorSize);
  for (const std::uint32_t s : sectors) {
    if (s >= kMaxRegularSector) throw OpenError("the compound file's sector tables are broken (one is missing)");
    if (s >= m_sectorCount) {
      throw OpenError("the file is cut off: its sector tables go on in sector " + std::to_string(s) +
                      ", past its end (" + std::to_string(m_sectorCount) + " sectors)");
    }
    m_source.read((std::uint64_t{s} + 1) << m_sectorShift, sectorSize, buf.data());
    for (std::size_t i = 0; i < sectorSize; i += 4) table.push_back(u32At(buf, i));
  }
  return table;
}

// Follows table from start in one of two ways. With needed 0 it runs to the end-of-chain marker;
// otherwise it takes exactly that many units and ignores what the chain holds after them. If
// table[3] is 4 and table[4] the end marker, start 3 with needed 2 gives {3, 4}, while needed 3
// throws "ends early".
std::vector<std::uint32_t> CompoundFile::readChain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                                   std::uint64_t needed, const char* what) const {
  // Sectors must exist in the file, mini sectors in the mini stream.
  const std::uint64_t held = &table == &m_fat ? m_sectorCount
                             : m_miniStream
                                 ? (m_miniStream->size() + (std::uint64_t{1} << m_miniShift) - 1) >> m_miniShift
                                 : 0;
  // Below limit a number is valid both as an index into table and as a unit that has data behind
  // it.
  const std::uint64_t limit = std::min<std::uint64_t>(table.size(), held);
  std::vector<std::uint32_t> chain;
  std::vector<bool> seen(static_cast<std::size_t>(limit));
  std::uint32_t s = start;
  while (needed == 0 ? s != kEndOfChain : chain.size() < needed) {
    if (s >= limit) {
      // The FAT describes this sector but the file does not reach it, which points to a truncated
      // file and not to a damaged chain.
      if (s < table.size() && &table == &m_fat) {
        throw OpenError("the file is cut off: " + std::string(what) + " goes on in sector " + std::to_string(s) +
                        ", past the end of the file");
      }
      throw OpenError(std::string(what) + " is broken: its sector chain " +
                      (s == kEndOfChain ? "ends early" : "leads outside the file"));
    }
    if (seen[s]) throw OpenError(std::string(what) + " is broken: its sector chain loops back on itself");
    seen[s] = true;
    chain.push_back(s);
    s = table[s];
  }
  return chain;
}

void CompoundFile::readDirectory(std::uint32_t firstSector) {
  const std::size_t sectorSize = std::size_t{1} << m_sectorShift;
  const std::vector<std::uint32_t> chain = readChain(m_fat, firstSector, 0, "the directory");
  std::vector<std::uint8_t> buf(sectorSize);
  for (const std::uint32_t s : chain) {
    m_source.read((std::uint64_t{s} + 1) << m_sectorShift, sectorSize, buf.data());
    for (std::size_t at = 0; at + kEntrySize <= sectorSize; at += kEntrySize) {
      const std::span<const std::uint8_t> raw(buf.data() + at, kEntrySize);
      Entry e;
      // The stored length counts bytes and includes the terminating zero: "Book" has 10, hence 5
      // characters, of which the loop keeps 4. The cap of 64 keeps a false length inside the name
      // field, and a length of 0 leaves the name empty.
      const std::size_t nameChars = std::min<std::size_t>(u16At(raw, 64), 64) / 2;
      for (std::size_t i = 0; i + 1 < nameChars; ++i) {
        const std::uint16_t c = u16At(raw, 2 * i);
        e.name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
      }
      e.name = lowerAscii(e.name);
      e.type = raw[66];
      e.left = u32At(raw, 68);
      e.right = u32At(raw, 72);
      e.child = u32At(raw, 76);
      e.start = u32At(raw, 116);
      e.size = u32At(raw, 120);
      // Version 3 files may leave garbage in the size's high half.
      if (m_majorVersion >= 4) e.size |= std::uint64_t{u32At(raw, 124)} << 32;
      // Unused slots are kept as well, because sibling and child links name entries by their
      // position in the directory.
      m_entries.push_back(std::move(e));
    }
  }
  if (m_entries.empty() || m_entries.front().type != kRootEntry) {
    throw OpenError("the compound file's directory has no root entry");
  }
}

// Walks the sibling tree with an explicit stack, so a degenerate tree cannot exhaust the call
// stack. Children of storages are not entered: a stream nested in a storage is not found by name.
void CompoundFile::collectRootStreams() {
  // The root's children form a tree through left and right siblings.
  std::vector<bool> seen(m_entries.size());
  std::vector<std::uint32_t> pending = {m_entries.front().child};
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    if (id == kNoStream) continue;
    // Entry 0 is the root, which cannot be its own descendant.
    if (id >= m_entries.size() || id == 0) throw OpenError("the compound file's directory points outside itself");
    if (seen[id]) throw OpenError("the compound file's directory loops back on itself");
    seen[id] = true;
    const Entry& e = m_entries[id];
    if (e.type != kStreamEntry && e.type != kStorageEntry) continue;  // an unused slot ends the branch
    pending.push_back(e.left);
    pending.push_back(e.right);
    if (e.type == kStreamEntry) m_rootStreams.push_back(id);
  }
  // The walk's order depends on the tree's shape; sorting makes the lowest entry win when two
  // streams have the same name.
  std::sort(m_rootStreams.begin(), m_rootStreams.end());
}

CompoundStream CompoundFile::streamOf(const Entry& entry) const {
  // Bounding the size first also keeps the rounding in needed from overflowing and the chain from
  // outgrowing the file.
  if (entry.size > m_source.size()) {
    throw OpenError("the compound file's stream \"" + entry.name + "\" claims " + std::to_string(entry.size) +
                    " bytes, more than the whole file");
  }
  // With a cutoff of 4096 and the usual sizes, a stream of 4095 bytes takes 64 mini sectors of 64
  // bytes, and one of 4096 bytes takes 8 sectors of 512.
  const bool mini = entry.type != kRootEntry && entry.size < m_miniCutoff;
  const std::uint32_t shift = mini ? m_miniShift : m_sectorShift;
  const std::uint64_t needed = (entry.size + (std::uint64_t{1} << shift) - 1) >> shift;
  const std::string what = "the \"" + entry.name + "\" stream";
  std::vector<std::uint32_t> units;
  // An empty stream must not reach readChain, where needed 0 means "follow to the end marker" and
  // its start would be used.
  if (needed > 0) {
    if (mini && !m_miniStream) throw OpenError(what + " lies in a mini stream that the file does not have");
    units = readChain(mini ? m_miniFat : m_fat, entry.start, needed, what.c_str());
  }
  return CompoundStream(&m_source, mini ? m_miniStream : nullptr, shift, m_sectorShift, std::move(units), entry.size,
                        entry.name);
}

// Looks at directory entries only; openStream can still throw for the same name when the stream's
// chain is broken.
bool CompoundFile::hasStream(std::string_view name) const {
  const std::string wanted = lowerAscii(name);
  return std::any_of(m_rootStreams.begin(), m_rootStreams.end(),
                     [&](std::uint32_t id) { return m_entries[id].name == wanted; });
}

// The order of names is a preference: the first is compared with all root streams before the
// second is tried. When none matches, tried reads like "Workbook" or "Book", with the quotes.
CompoundStream CompoundFile::openStream(std::initializer_list<std::string_view> names) const {
  std::string tried;
  for (const std::string_view name : names) {
    const std::string wanted = lowerAscii(name);
    for (const std::uint32_t id : m_rootStreams) {
      if (m_entries[id].name == wanted) return streamOf(m_entries[id]);
    }
    tried += (tried.empty() ? "\"" : " or \"") + std::string(name) + "\"";
  }
  throw OpenError("the compound file holds no stream named " + tried);
}

}  // namespace ratedesk
