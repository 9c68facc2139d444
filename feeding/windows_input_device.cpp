// The InputDevice on Windows: SendInput on the primary screen.
//
// Positions and the screen size are physical pixels: every call runs with
// the thread made per-monitor DPI aware, so neither Windows' scaling nor the
// process's own DPI setting (Qt sets one) shifts a click. Windows tells a
// repeated key by its previous-state flag, which a fresh press after a
// release never has, so no event waits.
#ifndef WINVER
#define WINVER 0x0A00
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "feeding/input_device.h"

namespace ratedesk {

namespace {

constexpr long kNormalisedSpan = 65536;  // SendInput's absolute coordinates run 0..65535

// Makes the calling thread per-monitor DPI aware for the scope's lifetime.
// SetThreadDpiAwarenessContext exists from Windows 10 1607 on; it is looked
// up at run time so that the program still starts on older systems, which
// are then asked for system DPI awareness instead.
class DpiAwareScope {
 public:
  DpiAwareScope() {
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const FARPROC proc = user32 != nullptr ? GetProcAddress(user32, "SetThreadDpiAwarenessContext") : nullptr;
    if (proc != nullptr) {
      m_set = reinterpret_cast<SetContext>(reinterpret_cast<void (*)()>(proc));
      m_previous = m_set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    } else {
      SetProcessDPIAware();
    }
  }
  ~DpiAwareScope() {
    if (m_set != nullptr && m_previous != nullptr) m_set(m_previous);
  }
  DpiAwareScope(const DpiAwareScope&) = delete;
  DpiAwareScope& operator=(const DpiAwareScope&) = delete;

 private:
  DPI_AWARENESS_CONTEXT(WINAPI* m_set)(DPI_AWARENESS_CONTEXT) = nullptr;
  DPI_AWARENESS_CONTEXT m_previous = nullptr;
};

ScreenSize primaryScreen() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// The normalised coordinate of a whole pixel: the centre of its span, so that
// Windows' conversion back to pixels lands on it whichever way it rounds.
LONG normalised(long pixel, int extent) {
  if (extent <= 0) return 0;
  const long long value = (2LL * pixel + 1) * kNormalisedSpan / (2LL * extent);
  return static_cast<LONG>(std::clamp<long long>(value, 0, kNormalisedSpan - 1));
}

INPUT keyInput(WORD virtualKey, WORD scanCode, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = scanCode;
  input.ki.dwFlags = flags;
  return input;
}

INPUT mouseInput(LONG dx, LONG dy, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  return input;
}

// Sends the events in one call, so that nothing the user does falls between
// them. Throws InputError when Windows takes fewer (another program's
// elevated window in front blocks them, for instance).
void send(std::vector<INPUT>& inputs) {
  if (inputs.empty()) return;
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) {
    throw InputError("Windows refused the synthesised input (SendInput sent " + std::to_string(sent) + " of " +
                     std::to_string(inputs.size()) + " events, error " + std::to_string(GetLastError()) + ")");
  }
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) throw InputError("the text to type is not valid UTF-8");
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length);
  return out;
}

// The key strokes of one UTF-16 unit: its key on the current layout, with
// Shift where the layout needs it, or a Unicode stroke when no key gives it
// with Shift alone.
void appendStrokes(std::vector<INPUT>& inputs, wchar_t unit) {
  const SHORT scan = VkKeyScanW(unit);
  const BYTE virtualKey = LOBYTE(scan);
  const BYTE modifiers = HIBYTE(scan);
  if (scan == -1 || (modifiers & ~1) != 0) {
    inputs.push_back(keyInput(0, static_cast<WORD>(unit), KEYEVENTF_UNICODE));
    inputs.push_back(keyInput(0, static_cast<WORD>(unit), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    return;
  }
  const bool shift = (modifiers & 1) != 0;
  const auto scanOf = [](UINT key) { return static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)); };
  if (shift) inputs.push_back(keyInput(VK_SHIFT, scanOf(VK_SHIFT), 0));
  inputs.push_back(keyInput(virtualKey, scanOf(virtualKey), 0));
  inputs.push_back(keyInput(virtualKey, scanOf(virtualKey), KEYEVENTF_KEYUP));
  if (shift) inputs.push_back(keyInput(VK_SHIFT, scanOf(VK_SHIFT), KEYEVENTF_KEYUP));
}

class WindowsInputDevice : public InputDevice {
 public:
  ScreenSize screenSize() override {
    DpiAwareScope aware;
    return primaryScreen();
  }

  // Rounds to the nearest physical pixel (devicePixel), kept on the primary screen.
  void click(double x, double y) override {
    DpiAwareScope aware;
    const ScreenSize screen = primaryScreen();
    const auto onScreen = [](double position, int extent) {
      return std::clamp<long>(devicePixel(position), 0, std::max(extent - 1, 0));
    };
    const LONG dx = normalised(onScreen(x, screen.width), screen.width);
    const LONG dy = normalised(onScreen(y, screen.height), screen.height);
    std::vector<INPUT> inputs = {
        mouseInput(dx, dy, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE),
        mouseInput(dx, dy, MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE),
        mouseInput(dx, dy, MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE),
    };
    send(inputs);
  }

  void press(Key key) override {
    WORD virtualKey = 0;
    switch (key) {
      case Key::Down: virtualKey = VK_DOWN; break;
    }
    const WORD scan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    // The arrow keys are extended keys; without the flag they read as the keypad's.
    std::vector<INPUT> inputs = {
        keyInput(virtualKey, scan, KEYEVENTF_EXTENDEDKEY),
        keyInput(virtualKey, scan, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP),
    };
    send(inputs);
  }

  void type(std::string_view text) override {
    std::vector<INPUT> inputs;
    for (const wchar_t unit : wide(text)) appendStrokes(inputs, unit);
    send(inputs);
  }
};

}  // namespace

std::unique_ptr<InputDevice> makeSystemInputDevice() { return std::make_unique<WindowsInputDevice>(); }

}  // namespace ratedesk
