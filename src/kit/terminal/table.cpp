#include "kit/terminal/table.hpp"

#include <algorithm>
#include <ostream>

#include "kit/terminal/color.hpp"
#include "kit/terminal/visible.hpp"
#include "kit/terminal/width.hpp"

namespace kit::terminal {
namespace {

constexpr std::string_view kSeparator = "   ";

std::vector<std::string_view> splitLines(const std::string& cell) {
  std::vector<std::string_view> lines;
  std::string_view rest(cell);
  for (;;) {
    auto end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {}

void PrintableTable::Add(std::vector<std::string> cells) {
  if (cells.empty()) return;
  // Cells carry service text: control characters are shown, not obeyed. Plain
  // printable ASCII, the usual cell, is taken as it is.
  bool plain = true;
  bool multiLine = false;
  for (auto& cell : cells) {
    if (PrintableASCII(cell)) continue;
    plain = false;
    if (NeedsVisibleEscapes(cell)) cell = Visible(cell);
    multiLine = multiLine || cell.find('\n') != std::string::npos;
  }
  if (plain) {
    for (const auto& cell : cells) widths_.push_back(cell.size());
    rows_.push_back(std::move(cells));
    return;
  }
  if (!multiLine) {
    for (const auto& cell : cells) widths_.push_back(VisibleWidth(cell));
    rows_.push_back(std::move(cells));
    return;
  }
  std::vector<std::vector<std::string_view>> lines;
  lines.reserve(cells.size());
  std::size_t height = 0;
  for (const auto& cell : cells) {
    lines.push_back(splitLines(cell));
    height = std::max(height, lines.back().size());
  }
  for (std::size_t k = 0; k < height; ++k) {
    std::vector<std::string> row;
    row.reserve(cells.size());
    for (const auto& cellLines : lines) {
      row.emplace_back(k < cellLines.size() ? cellLines[k] : std::string_view());
      widths_.push_back(VisibleWidth(row.back()));
    }
    rows_.push_back(std::move(row));
  }
}

// Cells of every column but the last are padded to the column's width; the last
// column, and cells beyond the headers, are not padded. Every cell is followed
// by the separator.
void PrintableTable::appendCell(std::string& out, std::size_t column, std::string_view text,
                                std::size_t width) const {
  out += text;
  if (column + 1 < headers_.size() && maxSizes_[column] > width) {
    out.append(maxSizes_[column] - width, ' ');
  }
  out += kSeparator;
}

std::string PrintableTable::Render() {
  // The pending cells' widths were measured as they were added.
  const std::size_t cellCount = widths_.size();
  std::size_t byteCount = 0;
  std::size_t next = 0;
  for (const auto& row : rows_) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      byteCount += row[i].size();
      const std::size_t width = widths_[next++];
      if (i < maxSizes_.size()) maxSizes_[i] = std::max(maxSizes_[i], width);
    }
  }
  std::vector<std::size_t> headerWidths;
  headerWidths.reserve(headers_.size());
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    headerWidths.push_back(VisibleWidth(headers_[i]));
    maxSizes_[i] = std::max(maxSizes_[i], headerWidths.back());
  }

  std::string out;
  out.reserve(byteCount + (cellCount + headers_.size()) * (kSeparator.size() + 8) +
              rows_.size() * 16 + 64);
  // Colouring leaves the visible width unchanged, so the measured widths hold
  // for the coloured header cells and first cells too.
  if (!headerPrinted_) {
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      appendCell(out, i, ColorizeBold(headers_[i], HeaderColor), headerWidths[i]);
    }
    out += '\n';
    headerPrinted_ = true;
  }
  const bool colored = ColorsActive();
  next = 0;
  for (const auto& row : rows_) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::size_t width = widths_[next++];
      if (i == 0 && colored) {
        appendCell(out, i, ColorizeBold(row[i], TableContentHeaderColor), width);
      } else {
        appendCell(out, i, row[i], width);
      }
    }
    out += '\n';
  }
  rows_.clear();
  widths_.clear();
  return out;
}

void PrintableTable::Print() {
  const std::string text = Render();
  writer_.write(text.data(), static_cast<std::streamsize>(text.size()));
  writer_.flush();
}

std::unique_ptr<Table> NewTable(std::ostream& writer, std::vector<std::string> headers) {
  return std::make_unique<PrintableTable>(writer, std::move(headers));
}

}  // namespace kit::terminal
