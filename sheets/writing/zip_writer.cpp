/*
 * Lays out parts that are already deflated as a ZIP archive: each part's local header, name and
 * data, then a directory that repeats the headers with their offsets, then the closing record. The
 * archive is made as a list of strings to be written one after another, which lets large data be
 * moved instead of copied; zipPackage joins them. Sizes and counts pass through range checks, so a
 * value too big for its field throws SaveError instead of being cut short.
 */
#include "sheets/writing/zip_writer.h"

#include <cstdint>
#include <string_view>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kEndOfDirectory = 0x06054B50;
constexpr std::uint16_t kVersion = 20;  // 2.0: deflate
constexpr std::uint16_t kDeflated = 8;
// A constant time stamp keeps the clock out of the archive, so equal parts give equal bytes.
constexpr std::uint16_t kDosTime = 0;     // 00:00:00
constexpr std::uint16_t kDosDate = 0x21;  // 1980-01-01

// Low byte first, as ZIP requires: put32 writes kLocalHeader as 50 4B 03 04, which begins with
// "PK".
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t fits32(std::uint64_t v) {
  if (v > 0xFFFFFFFFu) throw SaveError("the workbook is too large to save (4 GiB or more)");
  return static_cast<std::uint32_t>(v);
}

std::uint16_t fits16(std::size_t v) {
  if (v > 0xFFFF) throw SaveError("the workbook has too many parts or too long a part name");
  return static_cast<std::uint16_t>(v);
}

// The fields that the local header and the directory entry share, from
// "version needed" to the name's length.
void putCommon(std::string& out, const ZipPart& part) {
  put16(out, kVersion);
  put16(out, 0);  // no flags: sizes are known before the data
  put16(out, kDeflated);
  put16(out, kDosTime);
  put16(out, kDosDate);
  put32(out, part.second.crc);
  put32(out, fits32(part.second.compressedSize));
  put32(out, fits32(part.second.size));
  put16(out, fits16(part.first.size()));
  put16(out, 0);  // no extra field
}

}  // namespace

std::vector<std::string> zipPieces(std::vector<ZipPart> parts) {
  std::vector<std::string> out;
  std::string headers;  // the bytes between two parts' data
  std::uint64_t offset = 0;
  std::vector<std::uint32_t> offsets;
  offsets.reserve(parts.size());
  for (ZipPart& part : parts) {
    // Taken before the header is counted, as the directory must point at the local header and not
    // at the data. A first part with a 13-byte name and 100 bytes of data puts the second at 30 +
    // 13 + 100 = 143.
    offsets.push_back(fits32(offset));
    put32(headers, kLocalHeader);
    putCommon(headers, part);
    headers += part.first;
    offset += headers.size();
    out.push_back(std::move(headers));
    // A moved-from string has unspecified contents, so it is emptied before reuse.
    headers.clear();
    for (std::string& piece : part.second.pieces) {
      offset += piece.size();
      out.push_back(std::move(piece));
    }
  }
  const std::uint32_t directory = fits32(offset);
  // Only the data pieces were moved out above; names, checksums and sizes are still in parts for
  // this second pass.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    put32(headers, kCentralHeader);
    put16(headers, kVersion);  // made by: MS-DOS attributes, version 2.0
    putCommon(headers, parts[i]);
    put16(headers, 0);  // no comment
    put16(headers, 0);  // disk 0
    put16(headers, 0);  // internal attributes
    put32(headers, 0);  // external attributes
    put32(headers, offsets[i]);
    headers += parts[i].first;
  }
  const std::uint32_t directorySize = fits32(headers.size());
  // Called only for its throw: the end record takes 22 bytes, and the whole archive must stay
  // within 32 bits.
  fits32(offset + headers.size() + 22);
  put32(headers, kEndOfDirectory);
  put16(headers, 0);  // this disk
  put16(headers, 0);  // the directory's disk
  put16(headers, fits16(parts.size()));
  put16(headers, fits16(parts.size()));
  put32(headers, directorySize);
  put32(headers, directory);
  put16(headers, 0);  // no comment
  out.push_back(std::move(headers));
  return out;
}

std::string zipPackage(const std::vector<ZipPart>& parts) {
  std::string out;
  for (const std::string& piece : zipPieces(parts)) out += piece;
  return out;
}

}  // namespace ratedesk
