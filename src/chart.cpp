// Drawing the availability grid: the rows, the column header and the folding into blocks.
#include "chart.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "vek/date.h"
#include "vek/string.h"

namespace {

constexpr long kDay = 86400;
// A series that fits no day grid is drawn in walk order, this many files a row.
constexpr size_t kListRow = 60;

enum Cell : char { kMissing = 0, kPresent = 1, kOutside = 2 };

struct Grid {
  std::vector<std::string> row_labels;
  std::vector<std::string> column_labels;  // "" where a column has no label of its own
  std::vector<char> cells;                 // rows x columns of Cell
  std::string unit;                        // what a row holds, for the legend
};

void trim_right(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// The header of columns [from, to): labels placed left to right wherever they start after
// the end of the one before, one blank apart.
std::string header_line(const Grid& g, size_t indent, size_t cell_width, size_t from, size_t to) {
  std::string line(indent, ' ');
  size_t free_at = indent;
  for (size_t c = from; c < to; c++) {
    const std::string& label = g.column_labels[c];
    size_t at = indent + (c - from) * cell_width;
    if (label.empty() || at < free_at) continue;
    line.resize(at, ' ');
    line += label;
    free_at = at + label.size() + 1;
  }
  trim_right(line);
  return line + "\n";
}

std::string render_grid(const Grid& g, bool utf8) {
  const std::string_view full = utf8 ? "\xE2\x96\x88" : "#";  // U+2588 FULL BLOCK
  const std::string_view dot = utf8 ? "\xC2\xB7" : ".";       // U+00B7 MIDDLE DOT
  const size_t columns = g.column_labels.size();
  size_t label_width = 0;
  for (const std::string& l : g.row_labels) label_width = std::max(label_width, l.size());
  size_t widest = 0;
  for (const std::string& l : g.column_labels) widest = std::max(widest, l.size());
  const size_t indent = label_width + 1;
  const size_t room = CHART_WIDTH > indent ? CHART_WIDTH - indent : 1;

  // Columns as wide as their labels when the whole row fits so, else one character each.
  size_t cell_width = widest + 1;
  if (widest == 0 || columns * cell_width > room) cell_width = 1;
  size_t per_block = std::max<size_t>(room / cell_width, 1);
  if (columns > per_block) {
    // Blocks of equal size: a divisor of the row near the room, else the row shared evenly.
    size_t even = 0;
    for (size_t b = per_block; b > per_block / 2 && !even; b--)
      if (columns % b == 0) even = b;
    size_t count = (columns + per_block - 1) / per_block;
    per_block = even ? even : (columns + count - 1) / count;
  } else {
    per_block = std::max<size_t>(columns, 1);
  }
  const size_t blocks = (columns + per_block - 1) / per_block;

  std::string out = "chart: " + std::string(full) + " present, " + std::string(dot) +
                    " missing; one row per " + g.unit;
  if (blocks > 1)
    out += ", folded into " + std::to_string(blocks) + " blocks of " + std::to_string(per_block) +
           " columns";
  out += "\n";
  for (size_t b = 0; b < blocks; b++) {
    const size_t from = b * per_block, to = std::min(columns, from + per_block);
    if (b > 0) out += "\n";
    out += header_line(g, indent, cell_width, from, to);
    for (size_t r = 0; r < g.row_labels.size(); r++) {
      std::string line = g.row_labels[r];
      line.resize(indent, ' ');
      for (size_t c = from; c < to; c++) {
        char cell = g.cells[r * columns + c];
        std::string_view glyph = cell == kPresent ? full : cell == kMissing ? dot : " ";
        for (size_t i = 0; i + 1 < cell_width; i++) line += glyph;
        if (cell_width == 1)
          line += glyph;
        else
          line += ' ';
      }
      trim_right(line);
      out += line + "\n";
    }
  }
  return out;
}

Date breakdown(long secs) {
  Date d;
  DATE_get_gmdate(&secs, &d);
  return d;
}

std::string two_digits(int v) {
  char text[4] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10), 0};
  return text;
}

// The interval of a dated series when it divides a day, else 0.
long day_step(const Tally& t) {
  if (t.rows() < 2) return t.rows() == 1 && t.row_secs[0] >= 0 ? 3600 : 0;
  for (long s : t.row_secs)
    if (s < 0) return 0;
  long step = t.row_secs[1] - t.row_secs[0];
  return step > 0 && step < kDay && kDay % step == 0 ? step : 0;
}

long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

Grid day_grid(const Tally& t, long step) {
  Grid g;
  g.unit = "day";
  const long phase = ((t.row_secs[0] % step) + step) % step;
  const size_t columns = static_cast<size_t>(kDay / step);
  for (size_t c = 0; c < columns; c++) {
    long at = phase + static_cast<long>(c) * step;  // seconds into the day
    g.column_labels.push_back(at % 3600 == 0 ? two_digits(static_cast<int>(at / 3600)) : "");
  }
  const long first_day = floor_div(t.row_secs[0] - phase, kDay);
  for (size_t r = 0; r < t.rows(); r++) {
    long day = floor_div(t.row_secs[r] - phase, kDay);
    size_t row = static_cast<size_t>(day - first_day);
    if (row >= g.row_labels.size()) {
      Date d = breakdown(day * kDay + phase);
      char label[16];
      snprintf(label, sizeof label, "%04d%02d%02d", d.year, d.month, d.day);
      g.row_labels.resize(row + 1);
      g.row_labels[row] = label;
      g.cells.resize((row + 1) * columns, kOutside);
    }
    size_t col = static_cast<size_t>((t.row_secs[r] - phase - day * kDay) / step);
    g.cells[row * columns + col] = t.found[r] ? kPresent : kMissing;
  }
  return g;
}

Grid lead_grid(const Tally& t) {
  Grid g;
  g.unit = "run";
  g.column_labels = t.leads;
  for (size_t r = 0; r < t.rows(); r++) g.row_labels.push_back(REPORT_row_label(t, r));
  for (char f : t.found) g.cells.push_back(f ? kPresent : kMissing);
  return g;
}

Grid list_grid(const Tally& t) {
  Grid g;
  g.unit = std::to_string(kListRow) + " files in walk order";
  size_t columns = std::min(kListRow, std::max<size_t>(t.rows(), 1));
  g.column_labels.assign(columns, "");
  for (size_t r = 0; r < t.rows(); r += columns) {
    bool dated = t.row_secs[r] >= 0;
    g.row_labels.push_back(dated ? REPORT_row_label(t, r) : std::to_string(r + 1));
    for (size_t c = 0; c < columns; c++)
      g.cells.push_back(r + c < t.rows() ? (t.found[r + c] ? kPresent : kMissing) : kOutside);
  }
  return g;
}

}  // namespace

bool CHART_utf8_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    if (!value || !*value) continue;
    std::string_view v(value);
    for (size_t i = 0; i < v.size(); i++)
      if (strnicmp(value + i, "utf-8", 5) == 0 || strnicmp(value + i, "utf8", 4) == 0) return true;
    return false;
  }
  return false;
}

std::string CHART_render(const Tally& tally, bool utf8) {
  if (tally.rows() == 0) return "chart: no files\n";
  if (!tally.leads.empty()) return render_grid(lead_grid(tally), utf8);
  if (long step = day_step(tally)) return render_grid(day_grid(tally, step), utf8);
  return render_grid(list_grid(tally), utf8);
}
