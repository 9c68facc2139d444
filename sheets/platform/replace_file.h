// Writing a file whole: the name shows either the earlier file or the whole
// new one, never a part, also when the process is killed mid-way.
//
// The bytes go into a temporary in the destination folder, are flushed to the
// disk and renamed over the target. On Linux the temporary has no name while
// it is written (O_TMPFILE) and gets one only just before the rename, so a
// killed save leaves nothing behind; where the file system has no unnamed
// temporaries a named one (".ratedesk-save-XXXXXX") is written instead, and
// such names left over by a killed save are removed by a later save into that
// folder once they are a day old. Windows has no unnamed temporaries: there
// the named one is written, flushed and moved over the target in one step
// (MoveFileEx, replacing and writing through). Names are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ratedesk {

enum class Temporary {
  UnnamedWherePossible,
  Named,  // always a named temporary (how the other file systems save)
};

// A file written whole beside its target and flushed, not yet in place: a
// save can write its files first and put them in place in its own order.
class StagedFile {
 public:
  // Writes bytes, given as pieces one after the other, into a temporary in
  // path's folder. Throws SaveError naming the path and the reason; nothing
  // then stays behind.
  StagedFile(const std::string& path, const std::vector<std::string>& pieces,
             Temporary temporary = Temporary::UnnamedWherePossible);
  // A file never put in place leaves nothing behind.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Renames the file over the target, replacing an existing file without
  // asking; on POSIX systems it gets the mode a newly created file gets
  // (0666 less the umask).
  // Throws SaveError; the earlier file, if any, is then left as it was.
  void putInPlace();

 private:
  std::string m_path;
  std::string m_folder;
  int m_unnamed = -1;       // the unnamed temporary, until it is given a name (POSIX only)
  std::string m_temporary;  // the temporary's name once it has one
};

// StagedFile(path, bytes, temporary).putInPlace().
void replaceFile(const std::string& path, std::string_view bytes,
                 Temporary temporary = Temporary::UnnamedWherePossible);

}  // namespace ratedesk
