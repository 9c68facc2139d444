// The InputDevice on X11: XTest events on an X display.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "feeding/input_device.h"

namespace ratedesk {

// Qt's X11 backend takes a key release followed within 10 ms (server time)
// by a press of the same key for auto-repeat, and plain Xlib programs take
// equal time stamps for it; a key pressed again right after its release
// therefore waits until this much has passed since the release reached the
// server (one millisecond of margin over the 10, one for the clock's step).
// No other event waits.
inline constexpr std::chrono::milliseconds kRepeatSeparation{12};

// A click returns once the X server has released the button and the
// keyboard focus lies on the window under the pointer (a window manager
// that focuses on click acts on the click before the window gets it), or
// after this much at most.
inline constexpr std::chrono::milliseconds kSettleLimit{1000};
inline constexpr std::chrono::milliseconds kSettlePoll{1};

class X11InputDevice : public InputDevice {
 public:
  // Opens the display of that name ("" for the one DISPLAY names). Throws
  // InputError when it cannot be opened or has no XTest extension.
  explicit X11InputDevice(const std::string& displayName = "");
  ~X11InputDevice() override;
  X11InputDevice(const X11InputDevice&) = delete;
  X11InputDevice& operator=(const X11InputDevice&) = delete;

  // The default X screen's size: device pixels, whatever scaling a toolkit applies.
  ScreenSize screenSize() override;
  // Rounds to the nearest device pixel (devicePixel), kept on the screen;
  // waits for the click to settle (kSettleLimit).
  void click(double x, double y) override;
  void press(Key key) override;
  // Each character's keysym is mapped to a keycode of the server's keyboard
  // map, with Shift held only when the keysym sits on the key's shifted level.
  void type(std::string_view text) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace ratedesk
