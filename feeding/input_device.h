// The InputDevice: synthesised mouse and keyboard input on the desktop.
//
// Rate feeding reaches the device installed for the process; the desktop
// program and ratedesk-cli install the system's own (XTest on X11, SendInput
// on Windows), tests and --dry-run a recording one:
//   RecordingInputDevice device({1366, 768});
//   ScopedInputDevice installed(device);
//   CargoWiseRPA();
//   device.lines();   // "click 60 252", "click 728 354", "type 12", ...
#pragma once

#include <cmath>
#include <memory>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/scoped_override.h"

namespace ratedesk {

// A screen's size in device pixels.
struct ScreenSize {
  int width = 0;
  int height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// The named keys that rate feeding presses.
enum class Key { Down };

// The name of a key as the recording device and --dry-run print it: "Down".
constexpr std::string_view keyName(Key key) {
  switch (key) {
    case Key::Down: return "Down";
  }
  return "?";
}

// The whole device pixel of a fractional screen position: the nearest one,
// halves away from zero (std::lround), so 84.33 gives 84 and 354.5 gives 355.
inline long devicePixel(double position) { return std::lround(position); }

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // The size of the (primary) screen in device pixels. Throws InputError.
  virtual ScreenSize screenSize() = 0;
  // Moves the pointer to (x, y), fractional device pixels from the top-left
  // corner, and clicks the left button there once. Throws InputError.
  virtual void click(double x, double y) = 0;
  // Presses and releases one named key. Throws InputError.
  virtual void press(Key key) = 0;
  // Types text (UTF-8) as key strokes, one character after the other. Throws
  // InputError, before any stroke of the text, when a character cannot be typed.
  virtual void type(std::string_view text) = 0;
};

// The input device installed for the process. Throws InputError when none is.
InputDevice& currentInputDevice();

// Installs a device for its lifetime and restores the previous one after.
class ScopedInputDevice : public SeamSlot<InputDevice, InputError>::Scoped {
 public:
  explicit ScopedInputDevice(InputDevice& device);
};

// The system's own device: XTest on the X display named by DISPLAY, or
// SendInput on Windows. Throws InputError when it cannot be opened.
std::unique_ptr<InputDevice> makeSystemInputDevice();

}  // namespace ratedesk
