// Zip packages of deflated parts, as Office Open XML workbooks are stored.
//
// The package is built whole in memory from parts already compressed
// (sheets/writing/chunked_deflate.h): local header and data of each part in order,
// then the central directory. No zip64: a package stays under 4 GiB.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sheets/writing/chunked_deflate.h"

namespace ratedesk {

// A part by its name in the package ("xl/workbook.xml").
using ZipPart = std::pair<std::string, CompressedPart>;

// The package bytes, as the pieces to write one after the other (the parts'
// compressed pieces among them, moved, not copied). Every part is dated
// 1980-01-01 00:00 (the zip epoch), so that the same workbook always gives
// the same bytes. Throws SaveError when a size or an offset needs more than
// 32 bits.
std::vector<std::string> zipPieces(std::vector<ZipPart> parts);

// The same bytes as one string.
std::string zipPackage(const std::vector<ZipPart>& parts);

}  // namespace ratedesk
