#include "plugin/utils/print_as_json.hpp"

#include <algorithm>
#include <exception>
#include <ostream>
#include <string>

namespace qst {

void PrintAsJSON(kit::terminal::UI& ui, const kit::json::Value& value) {
  std::string text;
  try {
    text = kit::json::Write(value, 1);
  } catch (const std::exception&) {
    text.clear();
  }
  ui.Document(text);
}

void PrintAsJSONArray(kit::terminal::UI& ui, std::size_t count,
                      const std::function<void(std::string&, std::size_t)>& element) {
  HeldJSONArray array;
  for (std::size_t i = 0; i < count; ++i) element(array.Next(), i);
  (void)array.Print(ui);  // held in memory only: nothing to read back
}

HeldJSONArray::HeldJSONArray(std::size_t memoryLimit) : memoryLimit_(memoryLimit) {}

HeldJSONArray::~HeldJSONArray() {
  if (spilled_ != nullptr) std::fclose(spilled_);
}

std::string& HeldJSONArray::Next() {
  // Room for the whole held text at once: growing by doubling would copy it
  // and leave the smaller blocks resident beside it.
  constexpr std::size_t kElementRoom = std::size_t{256} << 10;
  if (count_ == 0 && memoryLimit_ <= kMemoryLimit) text_.reserve(memoryLimit_ + kElementRoom);
  if (text_.size() >= memoryLimit_) spill();
  text_ += count_++ > 0 ? ",\n " : "[\n ";
  return text_;
}

// Moves the text held in memory to the temporary file. Where no file can be
// had or written, the text stays in memory.
void HeldJSONArray::spill() {
  if (spillFailed_) return;
  if (spilled_ == nullptr) {
    spilled_ = std::tmpfile();
    if (spilled_ != nullptr) std::setvbuf(spilled_, nullptr, _IONBF, 0);
  }
  if (spilled_ != nullptr && std::fwrite(text_.data(), 1, text_.size(), spilled_) == text_.size()) {
    spilledBytes_ += text_.size();
    text_.clear();
    return;
  }
  spillFailed_ = true;
  if (spilled_ == nullptr) return;
  // Take back what the file holds, and keep everything in memory from now on.
  std::string earlier(spilledBytes_, '\0');
  std::rewind(spilled_);
  if (std::fread(earlier.data(), 1, earlier.size(), spilled_) == earlier.size()) {
    text_.insert(0, earlier);
  }
  std::fclose(spilled_);
  spilled_ = nullptr;
}

kit::Status HeldJSONArray::Print(kit::terminal::UI& ui) {
  std::ostream& out = ui.DocumentWriter();
  if (count_ == 0) {
    ui.Document("null");
    return {};
  }
  text_ += "\n]\n";
  if (spilled_ != nullptr) {
    std::rewind(spilled_);
    std::string chunk(std::min(spilledBytes_, std::size_t{1} << 20), '\0');
    std::size_t copied = 0;
    while (copied < spilledBytes_) {
      std::size_t n = std::fread(chunk.data(), 1, chunk.size(), spilled_);
      if (n == 0) return kit::Fail("cannot read back the listing from its temporary file");
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      copied += n;
    }
  }
  out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out.flush();
  return {};
}

}  // namespace qst
