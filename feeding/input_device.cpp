#include "feeding/input_device.h"

namespace ratedesk {

namespace {
InputDevice* g_device = nullptr;  // the one installed device; set only through ScopedInputDevice
}

InputDevice& currentInputDevice() {
  if (g_device == nullptr) throw InputError("no input device is installed to send clicks and key strokes");
  return *g_device;
}

ScopedInputDevice::ScopedInputDevice(InputDevice& device) : ScopedOverride(g_device, &device) {}

}  // namespace ratedesk
