/*
 * Turns test data into the bytes of an .xls file in two layers. The lower one appends
 * little-endian fields to a growing buffer, wraps them as records and joins those into a workbook
 * stream whose sheet offsets are patched in once known. The upper one lays streams out as a
 * compound file: it counts the sectors, settles the FAT size, allocates the whole image, then
 * copies each chain into place while noting it in an in-memory FAT, and writes the FAT and header
 * last. The finished image keeps its sector numbers, so a test can find and overwrite single
 * fields.
 */
#include "tests/xls/xls_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ratedesk::test {

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kMiniSector = 64;
constexpr std::uint32_t kCutoff = 4096;
constexpr std::size_t kHeaderDifat = 109;

// Rounds up: 3000 bytes in 512-byte sectors give 6, exactly 512 give 1, and 0 bytes give 0, so an
// empty stream takes no sector.
std::uint32_t sectorsFor(std::size_t bytes, std::uint32_t size) {
  return static_cast<std::uint32_t>((bytes + size - 1) / size);
}

// Overwrites four bytes in place, low byte first. Unlike putU32 it never grows the buffer, so out
// must already reach at + 4.
void putAt(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putAt16(Bytes& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void putU8(Bytes& out, std::uint8_t v) { out.push_back(v); }

void putU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(Bytes& out, std::uint32_t v) {
  putU16(out, static_cast<std::uint16_t>(v));
  putU16(out, static_cast<std::uint16_t>(v >> 16));
}

void putF64(Bytes& out, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  putU32(out, static_cast<std::uint32_t>(bits));
  putU32(out, static_cast<std::uint32_t>(bits >> 32));
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The length field is 16 bits wide, so data must stay within 65535 bytes; a caller with more has
// to split it into several records.
Bytes biffRecord(std::uint16_t type, const Bytes& data) {
  Bytes out;
  out.reserve(4 + data.size());
  putU16(out, type);
  putU16(out, static_cast<std::uint16_t>(data.size()));
  append(out, data);
  return out;
}

Bytes bofRecord(std::uint16_t substream, std::uint16_t version) {
  Bytes data;
  putU16(data, version);
  putU16(data, substream);
  putU16(data, 0x0DBB);  // build
  putU16(data, 0x07CC);  // year
  // A BIFF8 BOF carries 16 bytes of data; for other versions the record ends after the first 8.
  if (version == 0x0600) {
    putU32(data, 0);  // file history
    putU32(data, 0x0600);
  }
  return biffRecord(0x0809, data);
}

Bytes cellStart(std::uint16_t row, std::uint16_t col) {
  Bytes out;
  putU16(out, row);
  putU16(out, col);
  putU16(out, 15);  // the default cell format
  return out;
}

Bytes unicodeString(const std::u16string& text, int lengthBytes) {
  Bytes out;
  if (lengthBytes == 1) {
    putU8(out, static_cast<std::uint8_t>(text.size()));
  } else {
    putU16(out, static_cast<std::uint16_t>(text.size()));
  }
  // One character above 0xFF makes the whole string 16-bit, since the option byte covers all of
  // it. "AB" with a two-byte length becomes 02 00 00 41 42.
  const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
  putU8(out, wide ? 1 : 0);
  for (const char16_t c : text) {
    if (wide) {
      putU16(out, c);
    } else {
      putU8(out, static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

Bytes formulaNumber(std::uint16_t row, std::uint16_t col, double value) {
  Bytes data = cellStart(row, col);
  putF64(data, value);
  putU16(data, 0);  // flags
  putU32(data, 0);  // chn
  putU16(data, 0);  // no tokens: the reader keeps only the cached result
  return biffRecord(0x0006, data);
}

// The eight bytes after the cell start take the place of formulaNumber's double. Their last two,
// 0xFFFF, mark a special result: read as a double they would be a NaN, so no ordinary number looks
// the same.
Bytes formulaSpecial(std::uint16_t row, std::uint16_t col, std::uint8_t kind, std::uint8_t value) {
  Bytes data = cellStart(row, col);
  putU8(data, kind);
  putU8(data, 0);
  putU8(data, value);
  putU8(data, 0);
  putU8(data, 0);
  putU8(data, 0);
  putU16(data, 0xFFFF);
  putU16(data, 0);
  putU32(data, 0);
  putU16(data, 0);
  return biffRecord(0x0006, data);
}

Bytes workbookStream(const Bytes& globals, const std::vector<SheetContent>& sheets, std::uint16_t version) {
  Bytes out = bofRecord(0x0005, version);
  append(out, globals);
  std::vector<std::size_t> offsetAt;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Bytes data;
    putU32(data, 0);  // patched below
    putU8(data, sheets[i].hidden);
    putU8(data, sheets[i].type);
    const std::string name = "Sheet" + std::to_string(i + 1);
    putU8(data, static_cast<std::uint8_t>(name.size()));
    // BIFF8 names have an option byte between length and characters; 0 means 8-bit characters. The
    // older form goes straight from the length to the name.
    if (version == 0x0600) putU8(data, 0);
    data.insert(data.end(), name.begin(), name.end());
    // Taken before the record is appended: the 4 skips its id and length, so this is where the
    // offset field will lie. With empty globals in BIFF8 the BOF takes 20 bytes and the first
    // field is at 24.
    offsetAt.push_back(out.size() + 4);
    append(out, biffRecord(0x0085, data));
  }
  append(out, biffRecord(0x000A, {}));
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // The offset counts from the start of the stream and must be read before the sheet's BOF is
    // appended. For one sheet and empty globals it is 20 + 18 + 4 = 42.
    putAt(out, offsetAt[i], static_cast<std::uint32_t>(out.size()));
    const std::uint16_t substream = sheets[i].type == 2 ? 0x0020 : sheets[i].type == 1 ? 0x0040 : 0x0010;
    append(out, bofRecord(substream, version));
    append(out, sheets[i].records);
    append(out, biffRecord(0x000A, {}));
  }
  return out;
}

// The header fills the space of one sector ahead of sector 0, hence the + 1: with 512-byte
// sectors, sector 0 starts at 512.
std::size_t CompoundImage::sectorOffset(std::uint32_t sector) const { return (std::size_t{sector} + 1) * sectorSize; }

std::size_t CompoundImage::fatEntryOffset(std::uint32_t sector) const {
  // The FAT sectors are the first sectors of the file, in order.
  const std::uint32_t perSector = sectorSize / 4;
  // With 512-byte sectors a FAT sector holds 128 entries, so the entry of sector 130 is the third
  // one in sector 1, at 1024 + 8 = 1032.
  return sectorOffset(sector / perSector) + 4 * (sector % perSector);
}

// Changes only the image's bytes. firstSector and directorySectors keep the layout as built, so
// the offset methods still work after a chain has been damaged.
void CompoundImage::setFatEntry(std::uint32_t sector, std::uint32_t next) {
  putAt(bytes, fatEntryOffset(sector), next);
}

// Goes through directorySectors because the directory's sectors need not be in ascending order.
// With four entries to a 512-byte sector, entry 5 is the second one in directorySectors[1]. The
// index must lie within the directory.
std::size_t CompoundImage::entryOffset(std::uint32_t i) const {
  const std::uint32_t perSector = sectorSize / 128;
  return sectorOffset(directorySectors[i / perSector]) + 128 * (i % perSector);
}

namespace {

// Small streams end to end in 64-byte mini sectors, and their chains.
struct MiniStream {
  Bytes bytes;
  Bytes fat;
};

MiniStream packSmallStreams(const std::vector<StreamContent>& streams, std::vector<std::uint32_t>& firstSector) {
  MiniStream mini;
  std::uint32_t used = 0;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const Bytes& b = streams[i].bytes;
    // Empty streams keep the end marker that compoundFile put in firstSector. The size test must
    // match the ones in compoundFile, or a stream would be stored twice or not at all.
    if (b.empty() || b.size() >= kCutoff) continue;
    const std::uint32_t n = sectorsFor(b.size(), kMiniSector);
    // Links are mini sector numbers across all small streams. A first stream of 100 bytes takes
    // mini sectors 0 and 1 with the entries 1 and end, and the next stream starts at 2.
    for (std::uint32_t j = 0; j < n; ++j) putU32(mini.fat, j + 1 < n ? used + j + 1 : kEnd);
    append(mini.bytes, b);
    // Padding to whole mini sectors keeps the position of the next stream equal to used * 64.
    mini.bytes.resize(std::size_t{used + n} * kMiniSector, 0);
    firstSector[i] = used;
    used += n;
  }
  return mini;
}

// How many FAT and DIFAT sectors a file of that many other sectors needs.
std::pair<std::uint32_t, std::uint32_t> fatAndDifatCounts(std::uint64_t otherSectors, std::uint32_t perFat) {
  std::uint32_t fat = 1;
  std::uint32_t difat = 0;
  // FAT and DIFAT sectors need FAT entries too, so the counts are recomputed until they stop
  // changing. With 128 entries to a sector, 127 other sectors fit one FAT sector, while 128 make a
  // total of 129 and need two.
  for (;;) {
    const std::uint64_t total = otherSectors + fat + difat;
    const auto f = static_cast<std::uint32_t>((total + perFat - 1) / perFat);
    // One slot of each DIFAT sector is kept for the link to the next. With 512-byte sectors, 110
    // to 236 FAT sectors need one DIFAT sector and 237 need two.
    const std::uint32_t d = f > kHeaderDifat ? sectorsFor(f - kHeaderDifat, perFat - 1) : 0;
    if (f == fat && d == difat) return {fat, difat};
    fat = f;
    difat = d;
  }
}

// The directory must already be sized and zeroed, as fields not set here stay as they are. The
// name field is 64 bytes including its terminator, so a name may have at most 31 characters.
void putEntry(Bytes& directory, std::size_t i, const std::string& name, std::uint8_t type, std::uint32_t right,
              std::uint32_t child, std::uint32_t start, std::uint64_t size) {
  const std::size_t at = 128 * i;
  for (std::size_t k = 0; k < name.size(); ++k) putAt16(directory, at + 2 * k, static_cast<std::uint8_t>(name[k]));
  // The length is in bytes and counts the terminating zero: "Workbook" gives 18. An unused entry
  // has length 0.
  putAt16(directory, at + 64, static_cast<std::uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
  directory[at + 66] = type;
  directory[at + 67] = 1;  // black
  putAt(directory, at + 68, kFree);
  putAt(directory, at + 72, right);
  putAt(directory, at + 76, child);
  putAt(directory, at + 116, start);
  putAt(directory, at + 120, static_cast<std::uint32_t>(size));
}

// The root, then each stream as the right sibling of the one before.
void fillDirectory(Bytes& directory, const std::vector<StreamContent>& streams, const CompoundImage& image,
                   std::uint32_t miniStart, std::size_t miniSize) {
  putEntry(directory, 0, "Root Entry", 5, kFree, streams.empty() ? kFree : 1, miniStart, miniSize);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    putEntry(directory, i + 1, streams[i].name, 2, i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kFree,
             kFree, image.firstSector[i], streams[i].bytes.size());
  }
  // Fills the rest of the last directory sector with unused entries. Left as zeros, their sibling
  // and child links would point at entry 0, the root.
  for (std::size_t i = streams.size() + 1; i < directory.size() / 128; ++i)
    putEntry(directory, i, "", 0, kFree, kFree, 0, 0);
}

// Relies on the FAT occupying sectors 0 to fatCount - 1 with the DIFAT right behind it, and on fat
// holding fatCount whole sectors of entries.
void writeFatAndDifat(CompoundImage& image, const std::vector<std::uint32_t>& fat, std::uint32_t fatCount,
                      std::uint32_t difatCount) {
  const std::uint32_t perFat = image.sectorSize / 4;
  for (std::uint32_t i = 0; i < fatCount; ++i) {
    for (std::uint32_t k = 0; k < perFat; ++k) putAt(image.bytes, image.sectorOffset(i) + 4 * k, fat[i * perFat + k]);
  }
  // Each DIFAT sector lists the next FAT sectors after the header's 109, and ends with the next DIFAT sector.
  for (std::uint32_t d = 0; d < difatCount; ++d) {
    const std::size_t at = image.sectorOffset(fatCount + d);
    for (std::uint32_t k = 0; k < perFat - 1; ++k) {
      // FAT sector numbers equal their list positions, so the position itself is written. With
      // 512-byte sectors the second DIFAT sector starts at 109 + 127 = 236.
      const std::size_t listed = kHeaderDifat + std::size_t{d} * (perFat - 1) + k;
      putAt(image.bytes, at + 4 * k, listed < fatCount ? static_cast<std::uint32_t>(listed) : kFree);
    }
    putAt(image.bytes, at + 4 * (perFat - 1), d + 1 < difatCount ? fatCount + d + 1 : kEnd);
  }
}

// Needs directorySectors filled in, since the header points at the first of them.
void writeHeader(CompoundImage& image, int version, std::uint32_t fatCount, std::uint32_t difatCount,
                 const std::vector<std::uint32_t>& miniFatChain) {
  Bytes& h = image.bytes;
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(h.data(), signature, 8);
  putAt16(h, 24, 0x003E);
  putAt16(h, 26, static_cast<std::uint16_t>(version));
  putAt16(h, 28, 0xFFFE);
  // Sector sizes are stored as powers of two: 9 for 512 and 12 for 4096, then 6 for the 64-byte
  // mini sectors.
  putAt16(h, 30, version == 4 ? 12 : 9);
  putAt16(h, 32, 6);
  // Only version 4 states the number of directory sectors; version 3 requires 0 here.
  putAt(h, 40, version == 4 ? static_cast<std::uint32_t>(image.directorySectors.size()) : 0);
  putAt(h, 44, fatCount);
  putAt(h, 48, image.directorySectors.front());
  putAt(h, 56, kCutoff);
  putAt(h, 60, miniFatChain.empty() ? kEnd : miniFatChain.front());
  putAt(h, 64, static_cast<std::uint32_t>(miniFatChain.size()));
  putAt(h, 68, difatCount > 0 ? fatCount : kEnd);
  putAt(h, 72, difatCount);
  for (std::size_t i = 0; i < kHeaderDifat; ++i)
    putAt(h, 76 + 4 * i, i < fatCount ? static_cast<std::uint32_t>(i) : kFree);
}

}  // namespace

CompoundImage compoundFile(const std::vector<StreamContent>& streams, const CompoundLayout& layout) {
  CompoundImage image;
  const std::uint32_t ss = layout.version == 4 ? 4096 : 512;
  image.sectorSize = ss;
  image.firstSector.assign(streams.size(), kEnd);
  const MiniStream mini = packSmallStreams(streams, image.firstSector);

  // Sectors: the FAT, the DIFAT, the free ones, then the mini FAT, the mini
  // stream, the large streams and the directory.
  Bytes directory(std::size_t{sectorsFor((streams.size() + 1) * 128, ss)} * ss, 0);
  // This sum has to agree with what the place calls below use up, because the image and the FAT
  // are sized from it and never grow.
  std::uint64_t otherSectors = layout.freeSectors + sectorsFor(directory.size(), ss) + sectorsFor(mini.fat.size(), ss) +
                               sectorsFor(mini.bytes.size(), ss);
  for (const StreamContent& s : streams) otherSectors += s.bytes.size() >= kCutoff ? sectorsFor(s.bytes.size(), ss) : 0;
  const auto [fatCount, difatCount] = fatAndDifatCounts(otherSectors, ss / 4);
  const std::uint64_t total = otherSectors + fatCount + difatCount;
  // Entries start out free, so the skipped free sectors and the unused tail of the last FAT sector
  // need no further step.
  std::vector<std::uint32_t> fat(std::size_t{fatCount} * (ss / 4), kFree);
  for (std::uint32_t i = 0; i < fatCount; ++i) fat[i] = kFatSector;
  for (std::uint32_t i = 0; i < difatCount; ++i) fat[fatCount + i] = kDifatSector;
  // One extra sector makes room for the header. The zero fill also pads the last, partly used
  // sector of each chain.
  image.bytes.assign(static_cast<std::size_t>(total + 1) * ss, 0);

  std::uint32_t next = fatCount + difatCount + layout.freeSectors;
  auto place = [&](const Bytes& b) {
    const std::uint32_t n = sectorsFor(b.size(), ss);
    std::vector<std::uint32_t> chain;
    // The chain lists sectors in reading order. For three sectors from 10 on it is 10, 11, 12, or
    // 12, 11, 10 when backwards. Empty input gives an empty chain and moves nothing.
    for (std::uint32_t j = 0; j < n; ++j) chain.push_back(layout.backwards ? next + n - 1 - j : next + j);
    next += n;
    for (std::uint32_t j = 0; j < n; ++j) {
      fat[chain[j]] = j + 1 < n ? chain[j + 1] : kEnd;
      const std::size_t take = std::min<std::size_t>(ss, b.size() - std::size_t{j} * ss);
      std::memcpy(image.bytes.data() + image.sectorOffset(chain[j]), b.data() + std::size_t{j} * ss, take);
    }
    return chain;
  };
  const std::vector<std::uint32_t> miniFatChain = place(mini.fat);
  const std::vector<std::uint32_t> miniChain = place(mini.bytes);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // front() always has an element here, as a stream of at least 4096 bytes takes at least one
    // sector.
    if (streams[i].bytes.size() >= kCutoff) image.firstSector[i] = place(streams[i].bytes).front();
  }
  // Must follow the placing of the streams, whose first sectors it records, and come before the
  // directory is placed, because place copies the bytes as they stand.
  fillDirectory(directory, streams, image, miniChain.empty() ? kEnd : miniChain.front(), mini.bytes.size());
  image.directorySectors = place(directory);
  // Runs after the last place call, which still adds the directory's own chain to fat.
  writeFatAndDifat(image, fat, fatCount, difatCount);
  writeHeader(image, layout.version, fatCount, difatCount, miniFatChain);
  return image;
}

}  // namespace ratedesk::test
