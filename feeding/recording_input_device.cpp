/*
 * Appends each device call to one vector as an InputEvent, and turns the events into text only
 * when lines() is called.
 */
#include "feeding/recording_input_device.h"

#include <array>
#include <charconv>

namespace ratedesk {

namespace {

std::string shortest(double number) {
  // A double's shortest form takes at most 24 characters, so 32 always suffice.
  std::array<char, 32> buf{};
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), number);
  // to_chars writes no terminating null, so result.ptr marks the end.
  return std::string(buf.data(), result.ptr);
}

}  // namespace

std::string eventLine(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::Click: return "click " + shortest(event.x) + " " + shortest(event.y);
    case InputEvent::Kind::Press: return "key " + std::string(keyName(event.key));
    case InputEvent::Kind::Type: return "type " + event.text;
  }
  return {};
}

void RecordingInputDevice::click(double x, double y) {
  InputEvent event;
  // Fields that a kind does not use keep their defaults, so identical calls compare equal.
  event.kind = InputEvent::Kind::Click;
  event.x = x;
  event.y = y;
  m_events.push_back(event);
}

void RecordingInputDevice::press(Key key) {
  InputEvent event;
  event.kind = InputEvent::Kind::Press;
  event.key = key;
  m_events.push_back(event);
}

void RecordingInputDevice::type(std::string_view text) {
  InputEvent event;
  event.kind = InputEvent::Kind::Type;
  // The view may not outlive the call, so the event owns a copy.
  event.text = std::string(text);
  m_events.push_back(std::move(event));
}

std::vector<std::string> RecordingInputDevice::lines() const {
  std::vector<std::string> out;
  out.reserve(m_events.size());
  for (const InputEvent& event : m_events) out.push_back(eventLine(event));
  return out;
}

}  // namespace ratedesk
