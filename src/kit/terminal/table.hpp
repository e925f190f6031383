// Column-aligned tables: a bold header line, then one line per row with the
// first cell in cyan, cells padded to the widest display width of their column
// and followed by three spaces.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit::terminal {

class Table {
 public:
  virtual ~Table() = default;
  // Appends a row. A cell holding line breaks spreads over several rows: row k
  // gets line k of every cell, or an empty cell when that cell has fewer lines.
  // Other control characters are shown as escapes (see Visible).
  virtual void Add(std::vector<std::string> cells) = 0;
  // Writes the header line (first call only) and the rows added since the last
  // call, aligned with the widest cells seen so far.
  virtual void Print() = 0;
};

class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);

  void Add(std::vector<std::string> cells) override;
  void Print() override;

  // What Print would write, and the same state change.
  std::string Render();

 private:
  void appendCell(std::string& out, std::size_t column, std::string_view text,
                  std::size_t width) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> maxSizes_;
  std::vector<std::vector<std::string>> rows_;
  // Display widths of the pending cells, row after row.
  std::vector<std::size_t> widths_;
};

std::unique_ptr<Table> NewTable(std::ostream& writer, std::vector<std::string> headers);

}  // namespace kit::terminal
