// Owners of libzip's handles, each freed as libzip frees it: an archive is
// discarded (nothing written), an open entry closed, a source that no
// archive has taken freed.
//
//   ZipArchive archive(zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &code));
//   addZipEntry(archive.get(), "xl/workbook.xml", xml, 0);  // false: not added
//   closeZipArchive(archive);  // writes it; false when it cannot
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

struct zip;
struct zip_file;
struct zip_source;

namespace ratedesk {

struct ZipArchiveDiscard {
  void operator()(zip* archive) const;
};
struct ZipFileClose {
  void operator()(zip_file* file) const;
};
struct ZipSourceFree {
  void operator()(zip_source* source) const;
};

using ZipArchive = std::unique_ptr<zip, ZipArchiveDiscard>;
using ZipFile = std::unique_ptr<zip_file, ZipFileClose>;
using ZipSource = std::unique_ptr<zip_source, ZipSourceFree>;

// Adds the entry name holding bytes, which must outlive the archive's
// writing, with zip_file_add's flags (ZIP_FL_OVERWRITE, ...); false, with
// nothing added or leaked, when libzip refuses. Its index is set in *index
// when asked for.
bool addZipEntry(zip* archive, const char* name, std::string_view bytes, std::uint32_t flags,
                 std::int64_t* index = nullptr);

// zip_close: writes the archive and frees it; false, with the archive still
// owned (and discarded with it), when it cannot be written.
bool closeZipArchive(ZipArchive& archive);

}  // namespace ratedesk
