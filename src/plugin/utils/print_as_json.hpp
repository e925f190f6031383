// JSON output of a command's record (the --json form).
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"
#include "kit/terminal/ui.hpp"

namespace qst {

// Writes the value as JSON indented by one space per level, as the UI's
// document on standard output (so it ends with a line break). A value that
// cannot be encoded gives an empty line.
void PrintAsJSON(kit::terminal::UI& ui, const kit::json::Value& value);

// Writes what PrintAsJSON writes for an array of `count` elements, one element
// at a time, so a listing of thousands of records never exists as one value:
// `element(out, i)` appends element i as kit::json::Write(value, 1, 1) writes
// it. No elements is written as null, like an absent list.
void PrintAsJSONArray(kit::terminal::UI& ui, std::size_t count,
                      const std::function<void(std::string&, std::size_t)>& element);

// Builds what PrintAsJSONArray writes from elements that arrive over time
// (pages of a listing), holding the text back until Print, so a listing that
// fails half-way writes nothing. Text beyond `memoryLimit` bytes waits in an
// unlinked temporary file, so memory does not grow with the listing.
class HeldJSONArray {
 public:
  // Listings of about ten thousand resources stay in memory; beyond that,
  // the held text (with the rest of the process) stays under 48 MB.
  static constexpr std::size_t kMemoryLimit = std::size_t{20} << 20;

  explicit HeldJSONArray(std::size_t memoryLimit = kMemoryLimit);
  ~HeldJSONArray();
  HeldJSONArray(const HeldJSONArray&) = delete;
  HeldJSONArray& operator=(const HeldJSONArray&) = delete;

  // The text to append the next element to, as kit::json::Write(value, 1, 1)
  // writes it.
  std::string& Next();
  // Writes the whole array (null without elements) to the UI; fails when the
  // temporary file cannot be read back (a disk error), which leaves the output
  // cut short.
  kit::Status Print(kit::terminal::UI& ui);

 private:
  void spill();

  std::size_t memoryLimit_;
  std::size_t count_ = 0;
  std::string text_;
  std::FILE* spilled_ = nullptr;
  std::size_t spilledBytes_ = 0;
  bool spillFailed_ = false;
};

}  // namespace qst
