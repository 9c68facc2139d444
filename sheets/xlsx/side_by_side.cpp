/*
 * Splits the unread window of sheet XML at guessed row starts, has the team parse the stretches
 * into separate row lists, and adds those lists in order on the calling thread. Input is consumed
 * only up to the last row added, so a serial loop can resume there. The result of read tells
 * whether that loop should go on.
 */
#include "sheets/xlsx/side_by_side.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace ratedesk {

using plainrows::PlainRows;
using xmlraw::Got;

namespace {

SideBySideSettings checked(SideBySideSettings settings) {
  // At least 1, because read divides the window size by it.
  settings.stretchFrom = std::max<std::size_t>(1, settings.stretchFrom);
  settings.stretchesMost = std::max<std::size_t>(1, settings.stretchesMost);
  return settings;
}

}  // namespace

SideBySideRows::SideBySideRows(OrderedTeam& team, const plainrows::PlainRowContext& context,
                               const SideBySideSettings& settings)
    : m_team(team), m_context(context), m_settings(checked(settings)) {}

bool SideBySideRows::takes(std::string_view window) {
  if (window.size() < m_settings.splitFrom) return false;
  const char* const end = window.data() + window.size();
  // The same end means no bytes came since the last split, only its remainder.
  if (!m_settings.splitAgain && end == m_splitEnd) return false;
  m_splitEnd = end;
  return true;
}

bool SideBySideRows::read(XmlRawInput& input, std::uint32_t nextRow, CellTableSizing& sizing, const AddRows& add) {
  const std::string_view window = input.available();
  const std::size_t count =
      std::max<std::size_t>(1, std::min(m_settings.stretchesMost, window.size() / m_settings.stretchFrom));
  m_starts.assign(count + 1, window.size());
  m_stretches.resize(std::max(m_stretches.size(), count));
  m_answers.assign(count, Got::Unsure);
  m_stops.assign(count, 0);
  m_starts[0] = 0;
  for (std::size_t k = 1; k < count; ++k) {
    // Starts must rise strictly: with 100 bytes and 4 stretches, a first hit at 60 moves the next
    // search from 50 to 61.
    const std::size_t from = std::max(window.size() / count * k, m_starts[k - 1] + 1);
    const std::size_t at = from < window.size() ? window.find("<row", from) : std::string_view::npos;
    if (at == std::string_view::npos) break;
    m_starts[k] = at;
  }
  sizing.beforeWindow(window.size());
  // On any thread: stretch k into its own row list.
  const auto readStretch = [&](std::size_t k) {
    PlainRows& rows = m_stretches[k];
    rows.restart(k == 0 ? std::optional<std::uint32_t>(nextRow) : std::nullopt);
    const std::size_t start = m_starts[k];
    xmlraw::Cursor cursor(window.substr(start));
    m_answers[k] = plainrows::readPlainRows(m_context, cursor, rows, m_starts[k + 1] - start);
    m_stops[k] = start + cursor.offset();
    if (!rows.rows.empty()) rows.end += start;
  };
  bool serialGoesOn = true;
  // On this thread, in order: its rows into the sheet.
  const auto addStretch = [&](std::size_t k, const std::exception_ptr& failed) {
    if (failed) return false;  // the serial loop reads it again
    PlainRows& rows = m_stretches[k];
    add(rows);
    std::size_t bytes = 0;
    if (!rows.rows.empty()) {
      const std::size_t consumed = window.size() - input.available().size();
      // Includes the gap since the last consumed row: 498 consumed and an end at 990 give 492.
      bytes = rows.end - consumed;
      input.consume(bytes);
    }
    sizing.added(rows.cells.size(), bytes);
    if (m_answers[k] != Got::Yes) {
      serialGoesOn = false;  // where the serial loop would stop too
      return false;
    }
    // A found "<row" may lie inside a comment, so the next stretch counts only if this one stopped
    // exactly at its start.
    return m_stops[k] == m_starts[k + 1];
  };
  m_team.run(count, count, readStretch, addStretch);
  return serialGoesOn;
}

}  // namespace ratedesk
