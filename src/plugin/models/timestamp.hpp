// A point in time as the services send it: an RFC 3339 text. The instant is
// kept for ordering, and the zone offset exactly as received for display, so a
// time sent as 10:11:12+01:00 is shown with +01:00, not converted to UTC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/core/result.hpp"

namespace qst::models {

class Timestamp {
 public:
  // The zero time, 0001-01-01T00:00:00Z: what an absent timestamp reads as.
  Timestamp() = default;

  // Accepts "YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)"; digits of the
  // fraction beyond nanoseconds are dropped.
  static kit::Result<Timestamp> Parse(std::string_view text);

  // The text as received; empty for the zero time.
  const std::string& Text() const { return text_; }
  bool IsZero() const { return seconds_ == kZeroSeconds && nanos_ == 0; }

  std::int64_t UnixSeconds() const { return seconds_; }
  int Nanoseconds() const { return nanos_; }
  // Seconds east of UTC of the zone the time was written in.
  int OffsetSeconds() const { return offset_; }

  // RFC 3339 to the whole second in the received zone ("Z" for offset 0),
  // e.g. 2019-03-04T10:11:12+01:00.
  std::string Format() const;
  // RFC 3339 with as many fractional digits as needed (none when zero), as the
  // JSON output writes it.
  std::string FormatNano() const;

  bool After(const Timestamp& other) const {
    return seconds_ != other.seconds_ ? seconds_ > other.seconds_ : nanos_ > other.nanos_;
  }
  bool Before(const Timestamp& other) const { return other.After(*this); }
  // Same instant, whatever the zones.
  bool Equal(const Timestamp& other) const {
    return seconds_ == other.seconds_ && nanos_ == other.nanos_;
  }

 private:
  static constexpr std::int64_t kZeroSeconds = -62135596800;  // 0001-01-01T00:00:00Z

  std::string format(bool withFraction) const;

  std::string text_;
  std::int64_t seconds_ = kZeroSeconds;  // since 1970-01-01T00:00:00Z
  int nanos_ = 0;
  int offset_ = 0;
};

}  // namespace qst::models
