/*
 * Keeps one process-wide device slot, which ScopedInputDevice fills for its lifetime and
 * currentInputDevice() reads.
 */
#include "feeding/input_device.h"

namespace ratedesk {

namespace {
SeamSlot<InputDevice, InputError> g_device("no input device is installed to send clicks and key strokes");
}

InputDevice& currentInputDevice() { return g_device.current(); }

ScopedInputDevice::ScopedInputDevice(InputDevice& device) : Scoped(g_device, device) {}

}  // namespace ratedesk
