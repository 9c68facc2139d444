#include "sheets/xlsx/zip_handles.h"

#include <zip.h>

namespace ratedesk {

void ZipArchiveDiscard::operator()(zip* archive) const { zip_discard(archive); }
void ZipFileClose::operator()(zip_file* file) const { zip_fclose(file); }
void ZipSourceFree::operator()(zip_source* source) const { zip_source_free(source); }

bool addZipEntry(zip* archive, const char* name, std::string_view bytes, std::uint32_t flags, std::int64_t* index) {
  ZipSource source(zip_source_buffer(archive, bytes.data(), bytes.size(), 0));
  if (!source) return false;
  const zip_int64_t added = zip_file_add(archive, name, source.get(), flags);
  if (added < 0) return false;
  source.release();  // the archive's now
  if (index != nullptr) *index = added;
  return true;
}

bool closeZipArchive(ZipArchive& archive) {
  if (zip_close(archive.get()) != 0) return false;
  archive.release();  // freed by zip_close
  return true;
}

}  // namespace ratedesk
