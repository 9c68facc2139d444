#include "feeding/x11_library.h"

#include <dlfcn.h>

#include <string>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

[[noreturn]] void cannotLoad(const char* reason) {
  throw InputError(std::string("the X libraries cannot be loaded: ") + reason);
}

void* openLibrary(const char* name) {
  // Every symbol bound now, so that a library whose own dependencies are
  // missing fails here with their name rather than on a later call.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) cannotLoad(dlerror());
  return handle;
}

template <typename Function>
void bind(void* handle, const char* symbol, Function& function) {
  dlerror();
  void* address = dlsym(handle, symbol);
  if (address == nullptr) {
    const char* reason = dlerror();
    cannotLoad(reason != nullptr ? reason : (std::string(symbol) + " is null").c_str());
  }
  function = reinterpret_cast<Function>(address);
}

}  // namespace

XLibraries loadXLibraries(const XLibraryNames& names) {
  // Never closed: Xlib keeps state (error handlers, locks, extension hooks)
  // that outlives any one connection.
  void* x11 = openLibrary(names.x11);
  void* xtst = openLibrary(names.xtst);
  XLibraries x;
  bind(x11, "XOpenDisplay", x.XOpenDisplay);
  bind(x11, "XCloseDisplay", x.XCloseDisplay);
  bind(x11, "XSetErrorHandler", x.XSetErrorHandler);
  bind(x11, "XSync", x.XSync);
  bind(x11, "XFree", x.XFree);
  bind(x11, "XQueryPointer", x.XQueryPointer);
  bind(x11, "XQueryTree", x.XQueryTree);
  bind(x11, "XGetInputFocus", x.XGetInputFocus);
  bind(x11, "XKeysymToKeycode", x.XKeysymToKeycode);
  bind(x11, "XkbKeycodeToKeysym", x.XkbKeycodeToKeysym);
  bind(xtst, "XTestQueryExtension", x.XTestQueryExtension);
  bind(xtst, "XTestFakeKeyEvent", x.XTestFakeKeyEvent);
  bind(xtst, "XTestFakeButtonEvent", x.XTestFakeButtonEvent);
  bind(xtst, "XTestFakeMotionEvent", x.XTestFakeMotionEvent);
  return x;
}

const XLibraries& xLibraries() {
  static const XLibraries loaded = loadXLibraries({});
  return loaded;
}

}  // namespace ratedesk
