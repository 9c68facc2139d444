// An InputDevice that sends nothing and records every event in order; for
// tests and ratedesk-cli feed --dry-run.
#pragma once

#include <string>
#include <vector>

#include "feeding/input_device.h"

namespace ratedesk {

struct InputEvent {
  enum class Kind { Click, Press, Type };
  Kind kind = Kind::Click;
  double x = 0.0;  // Click: the fractional position as the job gave it
  double y = 0.0;
  Key key = Key::Down;  // Press
  std::string text;     // Type
  bool operator==(const InputEvent&) const = default;
};

// One event as a line: "click X Y" (X and Y in the shortest decimal form that
// reads back as the same double: "60", "84.33382137628111"), "key Down",
// "type TEXT".
std::string eventLine(const InputEvent& event);

class RecordingInputDevice : public InputDevice {
 public:
  explicit RecordingInputDevice(ScreenSize screen) : m_screen(screen) {}

  ScreenSize screenSize() override { return m_screen; }
  void click(double x, double y) override;
  void press(Key key) override;
  void type(std::string_view text) override;

  const std::vector<InputEvent>& events() const { return m_events; }
  // The events as eventLine() gives them.
  std::vector<std::string> lines() const;

 private:
  ScreenSize m_screen;
  std::vector<InputEvent> m_events;
};

}  // namespace ratedesk
