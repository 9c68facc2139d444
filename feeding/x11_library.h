// The functions of libX11 and libXtst that the X input device calls, loaded
// at run time (dlopen of their versioned names) the first time they are
// asked for, so that a program that never sends input, every ratedesk-cli
// command but feed, does not load the X libraries (and libxcb, libXext,
// libXau... behind them) at all. The X headers still give the types.
//
//   const XLibraries& x = xLibraries();   // throws InputError naming what is missing
//   Display* display = x.XOpenDisplay(nullptr);
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace ratedesk {

// Each member is the function of that name.
struct XLibraries {
  decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
  decltype(&::XCloseDisplay) XCloseDisplay = nullptr;
  decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
  decltype(&::XSync) XSync = nullptr;
  decltype(&::XFree) XFree = nullptr;
  decltype(&::XQueryPointer) XQueryPointer = nullptr;
  decltype(&::XQueryTree) XQueryTree = nullptr;
  decltype(&::XGetInputFocus) XGetInputFocus = nullptr;
  decltype(&::XKeysymToKeycode) XKeysymToKeycode = nullptr;
  decltype(&::XkbKeycodeToKeysym) XkbKeycodeToKeysym = nullptr;
  decltype(&::XTestQueryExtension) XTestQueryExtension = nullptr;
  decltype(&::XTestFakeKeyEvent) XTestFakeKeyEvent = nullptr;
  decltype(&::XTestFakeButtonEvent) XTestFakeButtonEvent = nullptr;
  decltype(&::XTestFakeMotionEvent) XTestFakeMotionEvent = nullptr;
};

// The shared objects the functions come from.
struct XLibraryNames {
  const char* x11 = "libX11.so.6";
  const char* xtst = "libXtst.so.6";
};

// Loads the libraries of those names and looks every function up; they stay
// loaded for the rest of the process. Throws InputError "the X libraries
// cannot be loaded: " with the loader's reason (the file that is missing or
// broken, or the function it lacks).
XLibraries loadXLibraries(const XLibraryNames& names);

// The functions of the default names, loaded on the first call (by one
// thread; a call that failed is tried again by the next). Throws as
// loadXLibraries does.
const XLibraries& xLibraries();

// An X display connection, closed through the loaded XCloseDisplay.
struct LoadedDisplayClose {
  void operator()(Display* display) const { xLibraries().XCloseDisplay(display); }
};
using LoadedDisplay = std::unique_ptr<Display, LoadedDisplayClose>;

}  // namespace ratedesk
