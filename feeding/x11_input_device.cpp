#include "feeding/x11_input_device.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "feeding/x11_library.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

int g_xErrorCode = 0;  // the last X error seen while recordXError handles them

int recordXError(Display*, XErrorEvent* event) {
  g_xErrorCode = event->error_code;
  return 0;
}

// The code points of a UTF-8 text. Throws InputError for malformed UTF-8.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = nextCodePoint(text, i);
    if (isStrayByte(cp)) throw InputError("the text to type is not valid UTF-8");
    out.push_back(cp);
  }
  return out;
}

// The keysym that types a code point: Latin-1 keysyms equal their code
// points, every other character has the Unicode keysym 0x01000000 + code point.
std::optional<KeySym> keysymOf(char32_t cp) {
  if (cp == '\n') return XK_Return;
  if (cp == '\t') return XK_Tab;
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return std::nullopt;
  if (cp <= 0xFF) return static_cast<KeySym>(cp);
  return static_cast<KeySym>(0x01000000 + cp);
}

}  // namespace

struct X11InputDevice::Impl {
  struct Stroke {
    KeyCode keycode;
    bool shift;
  };

  // Where the keyboard focus stood against the window under the pointer when
  // a wait for it to settle ran out.
  struct Unsettled {
    Window focus = None;
    Window pointed = None;
    bool operator==(const Unsettled&) const = default;
  };

  const XLibraries& xlib = xLibraries();  // loaded by the first device made
  LoadedDisplay connection;
  Display* display() const { return connection.get(); }
  KeyCode shiftKeycode = 0;
  KeyCode lastReleased = 0;  // the last key event was this key's release (0: it was not)
  std::chrono::steady_clock::time_point releasedAt;
  std::optional<Unsettled> gaveUpOn;  // the last wait that ran out, so that the same state is not waited on again

  // The windows under the pointer, from the root's child (a top-level
  // window or its manager's frame) down to the deepest; fills the pressed
  // buttons' mask.
  std::vector<Window> windowsUnderPointer(unsigned& buttons) const {
    std::vector<Window> chain;
    Window window = DefaultRootWindow(display());
    while (true) {
      Window root = None, child = None;
      int rootX = 0, rootY = 0, x = 0, y = 0;
      unsigned mask = 0;
      if (!xlib.XQueryPointer(display(), window, &root, &child, &rootX, &rootY, &x, &y, &mask)) break;
      if (chain.empty()) buttons = mask;
      if (child == None) break;
      chain.push_back(child);
      window = child;
    }
    return chain;
  }

  // The focus window or one of its ancestors lies in the chain: keys go to
  // the window under the pointer (or to a window inside it).
  bool focusWithin(Window focus, const std::vector<Window>& chain) const {
    if (focus == PointerRoot) return true;
    for (Window window = focus; window != None && window != DefaultRootWindow(display());) {
      if (std::find(chain.begin(), chain.end(), window) != chain.end()) return true;
      Window root = None, parent = None;
      Window* children = nullptr;
      unsigned count = 0;
      if (!xlib.XQueryTree(display(), window, &root, &parent, &children, &count)) return false;
      if (children != nullptr) xlib.XFree(children);
      window = parent;
    }
    return false;
  }

  // Waits until a click has taken effect before anything is typed: the
  // server has released the button (a window manager that takes clicks
  // first holds the pointer frozen, the button still down, until it lets
  // the click go on to the window, while keys would go straight to the old
  // focus), and the keyboard focus has settled on the window under the
  // pointer. Bounded by kSettleLimit; a desktop whose focus does not follow
  // clicks costs that wait once for each state it stays in.
  void settleAfterClick() {
    // A window asked about may be gone by the time the server answers (a
    // BadWindow, which the default handler would end the process for): that
    // look is not counted and the next one is taken.
    const XErrorHandler previous = xlib.XSetErrorHandler(recordXError);
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    while (true) {
      g_xErrorCode = 0;
      unsigned buttons = 0;
      const std::vector<Window> chain = windowsUnderPointer(buttons);
      Window focus = None;
      int revert = 0;
      xlib.XGetInputFocus(display(), &focus, &revert);
      const bool within = focusWithin(focus, chain);
      const bool seen = g_xErrorCode == 0;
      const bool released = seen && (buttons & (Button1Mask | Button2Mask | Button3Mask)) == 0;
      const Unsettled state{focus, chain.empty() ? None : chain.front()};
      if (released && (within || gaveUpOn == state)) break;
      if (std::chrono::steady_clock::now() >= until) {
        if (released) gaveUpOn = state;
        break;
      }
      std::this_thread::sleep_for(kSettlePoll);
    }
    xlib.XSetErrorHandler(previous);
  }

  void sync() {
    g_xErrorCode = 0;
    const XErrorHandler previous = xlib.XSetErrorHandler(recordXError);
    xlib.XSync(display(), False);
    xlib.XSetErrorHandler(previous);
    if (g_xErrorCode != 0) {
      throw InputError("the X server refused the synthesised input (X error code " + std::to_string(g_xErrorCode) +
                       ")");
    }
  }

  void keyDown(KeyCode keycode) {
    if (keycode == lastReleased) {
      const auto due = releasedAt + kRepeatSeparation;
      if (std::chrono::steady_clock::now() < due) std::this_thread::sleep_until(due);
    }
    lastReleased = 0;
    xlib.XTestFakeKeyEvent(display(), keycode, True, CurrentTime);
  }

  void keyUp(KeyCode keycode) {
    xlib.XTestFakeKeyEvent(display(), keycode, False, CurrentTime);
    sync();  // the release has reached the server: its time stamp is not later than now
    lastReleased = keycode;
    releasedAt = std::chrono::steady_clock::now();
  }

  KeyCode keycodeOf(KeySym keysym, const char* what) const {
    const KeyCode keycode = xlib.XKeysymToKeycode(display(), keysym);
    if (keycode == 0) throw InputError(std::string("the keyboard has no key for ") + what);
    return keycode;
  }

  Stroke strokeOf(char32_t cp) const {
    const std::string what = "the character U+" + hex(cp);
    const std::optional<KeySym> keysym = keysymOf(cp);
    if (!keysym) throw InputError(what + " cannot be typed");
    const KeyCode keycode = keycodeOf(*keysym, what.c_str());
    if (xlib.XkbKeycodeToKeysym(display(), keycode, 0, 0) == *keysym) return {keycode, false};
    if (xlib.XkbKeycodeToKeysym(display(), keycode, 0, 1) == *keysym) {
      if (shiftKeycode == 0) throw InputError("the keyboard has no Shift key to type " + what);
      return {keycode, true};
    }
    throw InputError("the keyboard gives " + what + " only with modifiers other than Shift");
  }

  static std::string hex(char32_t cp) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = cp > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) out += kDigits[(cp >> shift) & 0xF];
    return out;
  }
};

X11InputDevice::X11InputDevice(const std::string& displayName) : m_impl(std::make_unique<Impl>()) {
  const char* shown = displayName.empty() ? std::getenv("DISPLAY") : displayName.c_str();
  const std::string name = shown != nullptr ? shown : "";
  m_impl->connection.reset(m_impl->xlib.XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
  if (!m_impl->connection) {
    throw InputError(name.empty() ? "no X display to send input to (DISPLAY is not set)"
                                  : "cannot open the X display \"" + name + "\"");
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!m_impl->xlib.XTestQueryExtension(m_impl->display(), &eventBase, &errorBase, &major, &minor)) {
    throw InputError("the X display \"" + name + "\" has no XTest extension for synthesised input");
  }
  m_impl->shiftKeycode = m_impl->xlib.XKeysymToKeycode(m_impl->display(), XK_Shift_L);
}

X11InputDevice::~X11InputDevice() {
  m_impl->xlib.XSync(m_impl->display(), False);  // nothing sent is dropped when the connection closes, after this
}

ScreenSize X11InputDevice::screenSize() {
  const int screen = DefaultScreen(m_impl->display());
  return {DisplayWidth(m_impl->display(), screen), DisplayHeight(m_impl->display(), screen)};
}

void X11InputDevice::click(double x, double y) {
  const ScreenSize size = screenSize();
  const auto onScreen = [](double position, int extent) {
    return static_cast<int>(std::clamp<long>(devicePixel(position), 0, std::max(extent - 1, 0)));
  };
  m_impl->xlib.XTestFakeMotionEvent(m_impl->display(), DefaultScreen(m_impl->display()), onScreen(x, size.width),
                                    onScreen(y, size.height), CurrentTime);
  m_impl->xlib.XTestFakeButtonEvent(m_impl->display(), Button1, True, CurrentTime);
  m_impl->xlib.XTestFakeButtonEvent(m_impl->display(), Button1, False, CurrentTime);
  m_impl->sync();
  m_impl->settleAfterClick();
}

void X11InputDevice::press(Key key) {
  KeySym keysym = NoSymbol;
  switch (key) {
    case Key::Down: keysym = XK_Down; break;
  }
  const KeyCode keycode = m_impl->keycodeOf(keysym, "the Down arrow");
  m_impl->keyDown(keycode);
  m_impl->keyUp(keycode);
}

void X11InputDevice::type(std::string_view text) {
  std::vector<Impl::Stroke> strokes;  // all mapped first: a text that cannot be typed sends nothing
  for (const char32_t cp : codePoints(text)) strokes.push_back(m_impl->strokeOf(cp));
  for (const Impl::Stroke& stroke : strokes) {
    if (stroke.shift) m_impl->keyDown(m_impl->shiftKeycode);
    m_impl->keyDown(stroke.keycode);
    m_impl->keyUp(stroke.keycode);
    if (stroke.shift) m_impl->keyUp(m_impl->shiftKeycode);
  }
}

std::unique_ptr<InputDevice> makeSystemInputDevice() { return std::make_unique<X11InputDevice>(); }

}  // namespace ratedesk
