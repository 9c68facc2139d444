#include "compare/rate_arithmetic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ratedesk {

namespace {

// 128-bit integers (a GCC and Clang extension), for the steps of a division.
__extension__ typedef unsigned __int128 Wide;

// A whole number of fixed room, 32 bits a limb, the lowest first.
//
// The room: a rate's decimal is units x 10^-scale with units < 10^17 and
// scale from -308 (1e308) to 340 (17 digits below 1e-324). Both rates on the
// larger scale S are |rate| x 10^S < 1.8e308 x 10^340 < 10^649; the largest
// number worked, 2 x 10^4 x |new - old| + |old| on that scale, is below
// 10^654 < 2^2173, that is 68 limbs.
class Whole {
 public:
  static constexpr std::size_t kLimbs = 72;

  explicit Whole(std::uint64_t value) {
    m_limbs[0] = static_cast<std::uint32_t>(value);
    m_limbs[1] = static_cast<std::uint32_t>(value >> 32);
    m_size = 2;
    trim();
  }

  bool isZero() const { return m_size == 0; }

  // this * factor + addend.
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend = 0) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < m_size; ++i) {
      const std::uint64_t product = std::uint64_t{m_limbs[i]} * factor + carry;
      m_limbs[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) push(static_cast<std::uint32_t>(carry));
  }

  void multiplyByPowerOfTen(int n) {
    for (; n >= 9; n -= 9) multiplyAdd(1'000'000'000);
    if (n > 0) multiplyAdd(static_cast<std::uint32_t>(powerOfTen(n)));
  }

  // this / divisor, rounded down; gives the remainder. divisor > 0, below 2^64.
  std::uint64_t divide(std::uint64_t divisor) {
    Wide remainder = 0;
    for (std::size_t i = m_size; i-- > 0;) {
      const Wide part = (remainder << 32) | m_limbs[i];
      m_limbs[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    trim();
    return static_cast<std::uint64_t>(remainder);
  }

  // this / 10^n, rounded down (dividing by parts rounds down as dividing at once).
  void divideByPowerOfTen(int n) {
    for (; n >= 19; n -= 19) divide(static_cast<std::uint64_t>(powerOfTen(19)));
    if (n > 0) divide(static_cast<std::uint64_t>(powerOfTen(n)));
  }

  friend int compare(const Whole& a, const Whole& b) {
    if (a.m_size != b.m_size) return a.m_size < b.m_size ? -1 : 1;
    for (std::size_t i = a.m_size; i-- > 0;) {
      if (a.m_limbs[i] != b.m_limbs[i]) return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
    }
    return 0;
  }

  void add(const Whole& other) {
    std::uint64_t carry = 0;
    const std::size_t size = std::max(m_size, other.m_size);
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t sum = std::uint64_t{limb(i)} + other.limb(i) + carry;
      setLimb(i, static_cast<std::uint32_t>(sum));
      carry = sum >> 32;
    }
    if (carry != 0) push(static_cast<std::uint32_t>(carry));
  }

  // this - other, other not above this.
  void subtract(const Whole& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < m_size; ++i) {
      std::int64_t difference = std::int64_t{m_limbs[i]} - other.limb(i) - borrow;
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      m_limbs[i] = static_cast<std::uint32_t>(difference);
    }
    trim();
  }

  // The decimal digits; "0" for zero.
  std::string digits() const {
    if (isZero()) return "0";
    Whole rest = *this;
    std::string reversed;
    while (!rest.isZero()) {
      std::uint64_t part = rest.divide(1'000'000'000);
      for (int k = 0; k < 9 && (part != 0 || !rest.isZero()); ++k, part /= 10) {
        reversed += static_cast<char>('0' + part % 10);
      }
    }
    return std::string(reversed.rbegin(), reversed.rend());
  }

 private:
  static std::uint64_t powerOfTen(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
  }

  std::uint32_t limb(std::size_t i) const { return i < m_size ? m_limbs[i] : 0; }
  void setLimb(std::size_t i, std::uint32_t value) {
    if (i >= m_size)
      push(value);
    else
      m_limbs[i] = value;
  }
  void push(std::uint32_t value) {
    // Beyond the room worked out above: a mistake of ours, never an input's.
    if (m_size == kLimbs) throw std::logic_error("rate arithmetic: a number outgrew its room");
    m_limbs[m_size++] = value;
  }
  void trim() {
    while (m_size > 0 && m_limbs[m_size - 1] == 0) --m_size;
  }

  std::array<std::uint32_t, kLimbs> m_limbs{};
  std::size_t m_size = 0;
};

// A finite double as the shortest decimal that reads back as it:
// (negative ? -1 : 1) x units x 10^-scale.
struct Decimal {
  bool negative = false;
  std::uint64_t units = 0;  // at most 17 digits
  int scale = 0;
};

Decimal decimalOf(double number) {
  // The scientific form always: the plain one writes large numbers with all
  // their binary digits (12345678901234567168), not the shortest decimal.
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
  const std::string_view shown(text, static_cast<std::size_t>(end - text));
  const std::size_t e = shown.find('e');
  Decimal out;
  int afterPoint = 0;
  bool inFraction = false;
  for (const char c : shown.substr(0, e)) {
    if (c == '-') out.negative = true;
    if (c == '.') inFraction = true;
    if (c < '0' || c > '9') continue;
    out.units = out.units * 10 + static_cast<std::uint64_t>(c - '0');
    if (inFraction) ++afterPoint;
  }
  int exponent = 0;
  const std::size_t from = e + 1 + (shown[e + 1] == '+' ? 1 : 0);
  std::from_chars(shown.data() + from, shown.data() + shown.size(), exponent);
  out.scale = afterPoint - exponent;
  return out;
}

// The double nearest to (negative ? -1 : 1) x digits x 10^exponent, digits a
// decimal of any length: an infinity above the largest double, 0 below the
// smallest.
double nearestDouble(bool negative, const std::string& digits, int exponent) {
  const std::string text = digits + "e" + std::to_string(exponent);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // The size of the decimal decides which end it passed.
    const auto magnitude = static_cast<long long>(digits.size()) + exponent;
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (value == 0.0) return 0.0;
  return negative ? -value : value;
}

}  // namespace

RateArithmetic rateArithmetic(double oldRate, double newRate) {
  if (!std::isfinite(oldRate) || !std::isfinite(newRate)) {
    // No cell holds one; worked in doubles all the same.
    const double difference = newRate - oldRate;
    return {difference, oldRate == 0.0 ? std::nullopt : std::optional(difference / std::fabs(oldRate) * 100.0)};
  }
  const Decimal a = decimalOf(oldRate);
  const Decimal b = decimalOf(newRate);
  // Both on the larger scale S: |old| x 10^S and |new| x 10^S, whole numbers.
  const int scale = std::max(a.scale, b.scale);
  Whole oldSize(a.units);
  oldSize.multiplyByPowerOfTen(scale - a.scale);
  Whole newSize(b.units);
  newSize.multiplyByPowerOfTen(scale - b.scale);

  // new - old on that scale, as a sign and a size.
  bool negative = false;
  Whole size(0);
  if (a.negative == b.negative) {
    const bool newLarger = compare(newSize, oldSize) >= 0;
    size = newLarger ? newSize : oldSize;
    size.subtract(newLarger ? oldSize : newSize);
    negative = newLarger == a.negative;  // a larger positive new rate, or a smaller negative one, is an increase
  } else {
    size = newSize;
    size.add(oldSize);
    negative = b.negative;
  }
  if (size.isZero()) negative = false;

  RateArithmetic out;
  out.difference = nearestDouble(negative, size.digits(), -scale);
  if (a.units == 0) return out;

  // round(10^4 x size / oldSize) half up is floor((2 x 10^4 x size + oldSize)
  // / (2 x oldSize)); oldSize is units x 10^(S - scale), so the division goes
  // by the power of ten, then by 2 x units (below 2^58), each rounding down.
  Whole hundredths = size;
  hundredths.multiplyAdd(20'000);
  hundredths.add(oldSize);
  hundredths.divideByPowerOfTen(scale - a.scale);
  hundredths.divide(2 * a.units);
  out.percent = nearestDouble(negative && !hundredths.isZero(), hundredths.digits(), -2);
  return out;
}

}  // namespace ratedesk
