/*
 * Checks the table of X functions looked up in shared libraries at run time. The first test takes
 * the shared table from xLibraries(), so it needs libX11 and libXtst installed but no running X
 * server. The second passes library names of its own to loadXLibraries and expects an InputError
 * carrying the loader's message.
 */
#include <string>

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool, True...) would rename its names.
#include "feeding/x11_library.h"
#include "sheets/errors.h"

namespace ratedesk {
namespace {

TEST(XLibraries, AreLoadedOnceWithEveryFunction) {
  const XLibraries& x = xLibraries();
  EXPECT_EQ(&x, &xLibraries());
  // Casting to const void* lets one array hold functions of different signatures. A function added
  // to XLibraries must be added here by hand to be checked.
  const void* functions[] = {
      reinterpret_cast<const void*>(x.XOpenDisplay),
      reinterpret_cast<const void*>(x.XCloseDisplay),
      reinterpret_cast<const void*>(x.XSetErrorHandler),
      reinterpret_cast<const void*>(x.XSync),
      reinterpret_cast<const void*>(x.XFree),
      reinterpret_cast<const void*>(x.XQueryPointer),
      reinterpret_cast<const void*>(x.XQueryTree),
      reinterpret_cast<const void*>(x.XGetInputFocus),
      reinterpret_cast<const void*>(x.XKeysymToKeycode),
      reinterpret_cast<const void*>(x.XkbKeycodeToKeysym),
      reinterpret_cast<const void*>(x.XTestQueryExtension),
      reinterpret_cast<const void*>(x.XTestFakeKeyEvent),
      reinterpret_cast<const void*>(x.XTestFakeButtonEvent),
      reinterpret_cast<const void*>(x.XTestFakeMotionEvent),
  };
  for (const void* function : functions) EXPECT_NE(function, nullptr);
  // The very functions: a display that is not there is not opened.
  EXPECT_EQ(x.XOpenDisplay(":9731"), nullptr);
}

TEST(XLibraries, TheReasonNamesWhatIsMissing) {
  const struct {
    XLibraryNames names;
    // Matched as a part of the message, since the loader puts the library's path before "undefined
    // symbol".
    std::string reason;
  } cases[] = {
      {{"libX11-absent.so.6", "libXtst.so.6"},
       "the X libraries cannot be loaded: libX11-absent.so.6: cannot open shared object file: No such file or "
       "directory"},
      {{"libX11.so.6", "libXtst-absent.so.6"},
       "the X libraries cannot be loaded: libXtst-absent.so.6: cannot open shared object file: No such file or "
       "directory"},
      // a library that lacks the functions looked up in it
      {{"libX11.so.6", "libX11.so.6"}, "undefined symbol: XTestQueryExtension"},
  };
  for (const auto& c : cases) {
    try {
      loadXLibraries(c.names);
      // Reached when nothing was thrown; the failure is recorded and the loop goes on.
      ADD_FAILURE() << c.names.x11 << " and " << c.names.xtst << " were loaded";
    } catch (const InputError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
      // Searching backwards from position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(what.rfind("the X libraries cannot be loaded: ", 0), 0u) << what;
    }
  }
}

}  // namespace
}  // namespace ratedesk
