// The connection to an X display, closed (XCloseDisplay) when its owner goes.
//
//   X11Display display(XOpenDisplay(name));  // null when it does not answer
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace ratedesk {

struct X11DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using X11Display = std::unique_ptr<Display, X11DisplayClose>;

}  // namespace ratedesk
