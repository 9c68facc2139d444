// The failures every job can end with. Each carries a reason a rate clerk (or
// the developer reading stderr) can act on; the job run catches them in one place.
#pragma once

#include <stdexcept>
#include <string>

namespace ratedesk {

// Base of every expected failure of a job. Besides its reason (what()) it
// may carry what the clerk should know about the state it left: how far a
// feed got, which workbook was written before a save failed. Whoever knows
// that adds it on the way up and rethrows the same object (`throw;`), so the
// reason and the kind of failure stay as they were.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The lines added, in order; "" when none was.
  const std::string& context() const { return m_context; }
  void addContext(const std::string& line) {
    if (!m_context.empty()) m_context += '\n';
    m_context += line;
  }

 private:
  std::string m_context;
};

// A workbook that cannot be opened: no path, a missing file, a foreign,
// corrupt, encrypted or hostile file.
class OpenError : public Failure {
 public:
  using Failure::Failure;
};

// A sheet that does not have what a job needs: a cell read outside the
// sheet, a missing label, no closing row.
class SheetError : public Failure {
 public:
  using Failure::Failure;
};

// A value that has no date text.
class DateError : public Failure {
 public:
  using Failure::Failure;
};

// An output workbook that could not be written.
class SaveError : public Failure {
 public:
  using Failure::Failure;
};

// A dialog that cannot be shown (its icon is missing, no display).
class DeskError : public Failure {
 public:
  using Failure::Failure;
};

// Synthesised input that could not be sent: no display, no XTest, a character
// that no key of the keyboard gives, a SendInput call that the system refused.
class InputError : public Failure {
 public:
  using Failure::Failure;
};

// A remote service (login service, job log) that failed or answered nonsense.
class ServiceError : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace ratedesk
