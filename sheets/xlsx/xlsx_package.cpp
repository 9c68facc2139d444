#include "sheets/xlsx/xlsx_package.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <isa-l/igzip_lib.h>
#include <zip.h>

#include "sheets/errors.h"
#include "sheets/platform/regular_file.h"
#include "sheets/vector_registers.h"
#include "sheets/xlsx/read_ahead.h"

namespace ratedesk {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kCapFloor = 64 * kMiB;
constexpr std::uint64_t kCapCeiling = 1024 * kMiB;
constexpr std::uint64_t kCapRatio = 100;
constexpr std::size_t kInputChunk = 256 * 1024;  // compressed bytes read at once

std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to error, so it is copied into a string before zip_error_fini frees it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

bool isCompoundFile(std::string_view head) {
  static constexpr std::string_view kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // A head shorter than the signature is no error: substr gives what there is, and that compares
  // unequal.
  return head.substr(0, kCompound.size()) == kCompound;
}

// The reason for a failed zip_open: what a clerk can tell from it. head is
// the file's first bytes.
std::string openFailure(int code, std::string_view head) {
  switch (code) {
    case ZIP_ER_NOZIP:
      // A password-protected .xlsx is an encrypted package inside a compound file.
      if (isCompoundFile(head))
        return "it is a compound file (an encrypted workbook or an .xls one), not an .xlsx package";
      // A zip archive ends with its directory: one that begins as an archive
      // but has none was cut short (an interrupted download or copy).
      if (head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
        return "it is cut short: it begins as a zip archive (an .xlsx workbook is one), but the archive's directory, "
               "which ends it, is missing";
      }
      return "it is not a zip archive (an .xlsx workbook is one)";
    case ZIP_ER_INCONS: return "its zip archive is damaged (inconsistent directory)";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF: return "its zip archive is truncated or unreadable (" + zipErrorText(code) + ")";
    default: return "its zip archive cannot be opened (" + zipErrorText(code) + ")";
  }
}

// Part names in relationships may start with "/"; zip entries never do.
std::string entryName(const std::string& partName) {
  // One leading slash is dropped, so "/xl/workbook.xml" and "xl/workbook.xml" find the same entry.
  return !partName.empty() && partName[0] == '/' ? partName.substr(1) : partName;
}

// The index of the part's zip entry, or -1. Some Windows tools write the
// entry names with "\" between folders; Excel opens those packages too.
zip_int64_t locate(zip* archive, const std::string& name) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
  // Without a "/" the second spelling would be the same name, so a miss is final.
  if (index >= 0 || name.find('/') == std::string::npos) return index;
  std::string windows = name;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return zip_name_locate(archive, windows.c_str(), ZIP_FL_NOCASE);
}

// A zip source reading an opened regular file at offsets: libzip then
// never opens the file by name itself.
class FileZipSource {
 public:
  explicit FileZipSource(std::unique_ptr<RegularFile> file) : m_file(std::move(file)) { zip_error_init(&m_error); }

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<FileZipSource*>(state)->handle(data, length, command);
  }

 private:
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN: m_at = 0; return 0;
      case ZIP_SOURCE_READ: {
        const std::uint64_t left = m_at < m_file->size() ? m_file->size() - m_at : 0;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
        try {
          const std::size_t got = n > 0 ? m_file->readAt(m_at, n, data) : 0;
          m_at += got;
          return static_cast<zip_int64_t>(got);
        } catch (const OpenError&) {
          zip_error_set(&m_error, ZIP_ER_READ, EIO);
          return -1;
        }
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = m_file->size();
        st->valid = ZIP_STAT_SIZE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&m_error, data, length);
      case ZIP_SOURCE_FREE: delete this; return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(m_at, m_file->size(), data, length, &m_error);
        if (at < 0) return -1;
        m_at = static_cast<std::uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(m_at);
      case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default: zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  ~FileZipSource() { zip_error_fini(&m_error); }

  std::unique_ptr<RegularFile> m_file;
  std::uint64_t m_at = 0;
  zip_error_t m_error;
};

// The source owns the file from here (also when it cannot be made).
ZipSource fileSource(std::unique_ptr<RegularFile> file, zip_error_t* error) {
  auto* state = new FileZipSource(std::move(file));
  ZipSource source(zip_source_function_create(&FileZipSource::callback, state, error));
  if (!source) FileZipSource::callback(state, nullptr, 0, ZIP_SOURCE_FREE);
  return source;
}

}  // namespace

// What inflate() keeps between calls. state.next_in and state.avail_in mark the bytes of input not
// consumed yet, so a call that stopped at a full buffer is resumed by the next one.
struct XlsxPartStream::Inflater {
  inflate_state state;
  std::unique_ptr<std::uint8_t[]> input;
  std::size_t inputSize = 0;
  std::uint64_t compressedLeft = 0;  // bytes of the entry not read yet
  std::uint32_t crc = 0;             // the one the zip entry declares
};

XlsxPartStream::XlsxPartStream(ZipFile file, std::unique_ptr<Inflater> inflater, std::string name,
                               std::uint64_t declared, std::uint64_t* inflated)
    : m_file(std::move(file)),
      m_inflater(std::move(inflater)),
      m_name(std::move(name)),
      m_declared(declared),
      m_inflated(inflated) {}

XlsxPartStream::~XlsxPartStream() {
  m_ahead.reset();  // its thread reads the file, closed after it
}

std::size_t XlsxPartStream::read(char* buffer, std::size_t capacity) {
  // The package's count is raised here, on the caller's thread, and not in produce(), which may
  // run on the second one. Blocks made ahead are thus counted when they are taken.
  const std::size_t n = m_ahead ? m_ahead->read(buffer, capacity) : produce(buffer, capacity);
  *m_inflated += n;
  return n;
}

void XlsxPartStream::readAhead(std::size_t blockSize) {
  // Without a helper the part is read in turn, as a small one is.
  m_ahead =
      ReadAhead::start([this](char* buffer, std::size_t capacity) { return produce(buffer, capacity); }, blockSize);
}

std::size_t XlsxPartStream::produce(char* buffer, std::size_t capacity) {
  if (!m_file) return 0;
  const std::size_t n = m_inflater ? inflate(buffer, capacity) : readFile(buffer, capacity);
  m_got += n;
  if (m_got > m_declared) {
    throw OpenError("part " + m_name + " inflates to more than the " + std::to_string(m_declared) +
                    " bytes its zip entry declares");
  }
  if (n == 0) finish();
  return n;
}

// A part that is not deflated (stored, or packed another way): libzip reads
// it and checks its CRC.
std::size_t XlsxPartStream::readFile(char* buffer, std::size_t capacity) {
  const zip_int64_t n = zip_fread(m_file.get(), buffer, capacity);
  if (n < 0) {
    const zip_error_t* error = zip_file_get_error(m_file.get());
    const int code = zip_error_code_zip(error);
    if (code == ZIP_ER_CRC) throw OpenError("part " + m_name + " is damaged: its CRC does not match");
    throw OpenError("part " + m_name + " cannot be inflated: " + zip_error_strerror(const_cast<zip_error_t*>(error)));
  }
  return static_cast<std::size_t>(n);
}

// A deflated part: libzip gives its compressed bytes, ISA-L inflates them
// and keeps the CRC of what it gives. Never more than one byte past the
// declared size is inflated: enough to tell that the entry lies.
std::size_t XlsxPartStream::inflate(char* buffer, std::size_t capacity) {
  Inflater& in = *m_inflater;
  inflate_state& state = in.state;
  const std::uint64_t room = m_declared - m_got + 1;
  state.next_out = reinterpret_cast<std::uint8_t*>(buffer);
  state.avail_out = static_cast<std::uint32_t>(std::min<std::uint64_t>({capacity, room, std::uint64_t{1} << 30}));
  const std::uint32_t wanted = state.avail_out;
  while (state.avail_out > 0 && state.block_state != ISAL_BLOCK_FINISH) {
    if (state.avail_in == 0 && in.compressedLeft > 0) {
      const zip_int64_t n =
          zip_fread(m_file.get(), in.input.get(), std::min<std::uint64_t>(in.inputSize, in.compressedLeft));
      if (n <= 0) throw OpenError("part " + m_name + " cannot be read: " + zip_file_strerror(m_file.get()));
      in.compressedLeft -= static_cast<std::uint64_t>(n);
      state.next_in = in.input.get();
      state.avail_in = static_cast<std::uint32_t>(n);
    }
    const std::uint32_t outBefore = state.avail_out;
    const std::uint32_t inBefore = state.avail_in;
    const int status = isal_inflate(&state);
    clearUpperVectors();  // on the thread that inflates: the reading one or the read-ahead one
    if (status < 0) throw OpenError("part " + m_name + " cannot be inflated: its deflated data is damaged");
    if (state.avail_out == outBefore && state.avail_in == inBefore && state.block_state != ISAL_BLOCK_FINISH) {
      // Nothing more comes of the bytes there are: the entry ends too soon.
      throw OpenError("part " + m_name + " cannot be inflated: its deflated data ends before the part does");
    }
  }
  return wanted - state.avail_out;
}

void XlsxPartStream::finish() {
  ZipFile file = std::move(m_file);
  if (m_got != m_declared) {
    throw OpenError("part " + m_name + " is truncated: it inflates to " + std::to_string(m_got) + " of " +
                    std::to_string(m_declared) + " bytes");
  }
  const int code = zip_fclose(file.release());
  if (code == ZIP_ER_CRC || (m_inflater && m_inflater->state.crc != m_inflater->crc)) {
    throw OpenError("part " + m_name + " is damaged: its CRC does not match");
  }
  if (code != 0) throw OpenError("part " + m_name + " cannot be read: " + zipErrorText(code));
}

XlsxPackage::XlsxPackage(ZipArchive archive) : m_archive(std::move(archive)) {
  // libzip opens an empty file as an archive without entries.
  if (zip_get_num_entries(m_archive.get(), 0) <= 0) {
    throw OpenError("it is an empty zip archive or an empty file, not a workbook");
  }
}

XlsxPackage::XlsxPackage(XlsxPackage&&) noexcept = default;
XlsxPackage& XlsxPackage::operator=(XlsxPackage&&) noexcept = default;

// 1 MiB compressed may inflate to 100 MiB. 100 KiB would give under 10 MiB and is raised to 64
// MiB; 20 MiB would give 2000 MiB and is held to 1024 MiB.
std::uint64_t XlsxPackage::partCapFor(std::uint64_t compressedSize) {
  // Comparing with the quotient first means the product is formed only for sizes whose product
  // stays within the ceiling, so it cannot overflow.
  const std::uint64_t ratioCap = compressedSize > kCapCeiling / kCapRatio ? kCapCeiling : compressedSize * kCapRatio;
  return std::clamp(ratioCap, kCapFloor, kCapCeiling);
}

XlsxPackage::~XlsxPackage() = default;

XlsxPackage XlsxPackage::openFile(const std::string& path) {
  auto file = std::make_unique<RegularFile>(path);
  char head[8] = {};
  const std::size_t headSize = file->readAt(0, sizeof head, head);
  zip_error_t error;
  zip_error_init(&error);
  ZipSource source = fileSource(std::move(file), &error);
  if (!source) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw OpenError("its zip archive cannot be opened (" + text + ")");
  }
  ZipArchive archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    source.reset();  // closes the file
    throw OpenError(openFailure(code, std::string_view(head, headSize)));
  }
  source.release();  // the archive's now
  zip_error_fini(&error);
  return XlsxPackage(std::move(archive));
}

XlsxPackage XlsxPackage::openBuffer(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSource source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  if (!source) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw OpenError("its zip archive cannot be opened (" + text + ")");
  }
  ZipArchive archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    throw OpenError(openFailure(code, bytes));
  }
  source.release();  // the archive's now
  zip_error_fini(&error);
  return XlsxPackage(std::move(archive));
}

bool XlsxPackage::has(const std::string& partName) const { return locate(m_archive.get(), entryName(partName)) >= 0; }

std::uint64_t XlsxPackage::declaredSize(const std::string& partName) const {
  const zip_int64_t index = locate(m_archive.get(), entryName(partName));
  zip_stat_t st;
  zip_stat_init(&st);
  if (index < 0 || zip_stat_index(m_archive.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
}

XlsxPartStream XlsxPackage::open(const std::string& partName) const {
  const std::string name = entryName(partName);
  const zip_int64_t index = locate(m_archive.get(), name);
  if (index < 0) throw OpenError("part " + name + " is missing from the package");
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_archive.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      (st.valid & ZIP_STAT_SIZE) == 0) {
    throw OpenError("part " + name + " has an unreadable zip entry");
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
    throw OpenError("part " + name + " is encrypted");
  }
  const std::uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) != 0 ? st.comp_size : 0;
  const std::uint64_t cap = m_fixedCap != 0 ? m_fixedCap : partCapFor(compressed);
  if (st.size > cap) {
    throw OpenError("part " + name + " declares " + std::to_string(st.size) + " bytes, more than the " +
                    std::to_string(cap) + " a part of " + std::to_string(compressed) + " compressed bytes may hold");
  }
  constexpr zip_uint64_t kDeflateKnown = ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
  const bool deflated = (st.valid & kDeflateKnown) == kDeflateKnown && st.comp_method == ZIP_CM_DEFLATE;
  ZipFile file(zip_fopen_index(m_archive.get(), static_cast<zip_uint64_t>(index), deflated ? ZIP_FL_COMPRESSED : 0));
  if (!file) {
    throw OpenError("part " + name + " cannot be opened: " + zip_strerror(m_archive.get()));
  }
  std::unique_ptr<XlsxPartStream::Inflater> inflater;
  if (deflated) {
    inflater = std::make_unique<XlsxPartStream::Inflater>();
    isal_inflate_init(&inflater->state);
    inflater->state.crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate, keeping the CRC-32 a zip entry carries
    inflater->inputSize = static_cast<std::size_t>(std::clamp<std::uint64_t>(compressed, 1, kInputChunk));
    inflater->input.reset(new std::uint8_t[inflater->inputSize]);
    inflater->compressedLeft = compressed;
    inflater->crc = st.crc;
  }
  return XlsxPartStream(std::move(file), std::move(inflater), name, st.size, m_inflated.get());
}

}  // namespace ratedesk
