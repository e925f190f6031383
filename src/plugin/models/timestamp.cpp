/*
 * Parses and prints RFC 3339 times for Timestamp. The instant is kept as UTC seconds since 1970
 * plus nanoseconds, and the zone offset is kept as received. Parse checks each fixed-position
 * field, turns the date into a day count with daysFromCivil and subtracts the offset. format adds
 * the offset back, rebuilds the date with civilFromDays and writes the zone as Z or ±hh:mm.
 */
#include "plugin/models/timestamp.hpp"

#include <cstdio>

namespace qst::models {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so the leap day falls last. Tracing 1970-01-01 gives y 1969, era
  // 4, yoe 369, doy 306 and doe 135080. Then 4*146097+135080 is exactly 719468, so the result is
  // day 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  // The era is floored toward minus infinity for negative day counts; 146097 is the number of days
  // in 400 Gregorian years.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

bool leapYear(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; Parse checks the month range before it makes this call.
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Reads `count` digits at text[pos]; false when any is not a digit.
bool digits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  // This bound is checked first, so callers may ask past the end of short text without indexing
  // out of range.
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

kit::Result<Timestamp> Timestamp::Parse(std::string_view text) {
  auto invalid = [&] { return kit::Fail("not an RFC 3339 time", kit::Error::Kind::Decode); };
  int year, month, day, hour, minute, second;
  // The size check comes before any fixed index is read, so text[19] below exists.
  if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) || text[10] != 'T' ||
      !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) ||
      text[16] != ':' || !digits(text, 17, 2, second)) {
    return invalid();
  }
  if (month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) || hour > 23 ||
      minute > 59 || second > 59) {
    return invalid();
  }
  std::size_t pos = 19;
  int nanos = 0;
  if (text[pos] == '.') {
    std::size_t start = ++pos;
    int scale = 100000000;
    // Each digit is weighted by a scale that shrinks tenfold. After nine digits the scale is 0, so
    // further digits add nothing: .5 gives 500000000 and .1234567891 gives 123456789.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return invalid();
  }
  int offset = 0;
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int offsetHours, offsetMinutes;
    // The pos + 3 test keeps text[pos + 3] in range, because digits only checked up to pos + 2.
    if (!digits(text, pos + 1, 2, offsetHours) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !digits(text, pos + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return invalid();
    }
    // East offsets are positive: +01:00 gives 3600 and -05:30 gives -19800.
    offset = (offsetHours * 60 + offsetMinutes) * 60 * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return invalid();
  }
  if (pos != text.size()) return invalid();

  Timestamp t;
  t.text_ = std::string(text);
  // This is local wall time minus the offset, so 10:11:12+01:00 is stored as 09:11:12 UTC.
  t.seconds_ =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      hour * 3600 + minute * 60 + second - offset;
  t.nanos_ = nanos;
  t.offset_ = offset;
  return t;
}

std::string Timestamp::format(bool withFraction) const {
  const std::int64_t local = seconds_ + offset_;
  // Division truncates toward zero, so a negative remainder is moved into the previous day. Local
  // -1 becomes day -1 at second 86399, which is 1969-12-31T23:59:59.
  std::int64_t days = local / 86400;
  std::int64_t secondOfDay = local % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  std::int64_t year;
  unsigned month, day;
  civilFromDays(days, year, month, day);
  char buffer[64];
  int n =
      std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d",
                    static_cast<long long>(year), month, day, static_cast<int>(secondOfDay / 3600),
                    static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
  std::string out(buffer, static_cast<std::size_t>(n));
  if (withFraction && nanos_ != 0) {
    std::snprintf(buffer, sizeof buffer, ".%09d", nanos_);
    std::string fraction(buffer);
    // Trailing zeros are dropped, so 500000000 prints as .5. nanos_ is nonzero here, so a digit
    // always remains.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += fraction;
  }
  // A received +00:00 also prints as Z, since only the offset value is read here.
  if (offset_ == 0) {
    out += 'Z';
  } else {
    int magnitude = offset_ < 0 ? -offset_ : offset_;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset_ < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
    out += buffer;
  }
  return out;
}

std::string Timestamp::Format() const {
  return format(false);
}
std::string Timestamp::FormatNano() const {
  return format(true);
}

}  // namespace qst::models
