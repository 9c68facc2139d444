// Linked into the Windows CLI (and the tests that print bytes): the standard
// streams in binary mode from the start, so that the program writes the
// bytes the Linux build writes, "\n" never made "\r\n". mingw-w64's
// binmode.o does this for the files a program opens, not for the streams
// the C runtime opened before it.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

__attribute__((constructor)) void binaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace
