#pragma once
// The column arrays a register gives the form engine (SETPCARGO): ten cells per
// column, built and reached here by name rather than by position.
#include <functional>
#include <string>
#include <utility>

#include "platform/eval/eval.hpp"

namespace zux::registers::columns {

// The cells of a column, by their place in its array.
enum Cell { kValue = 0, kShow, kStore, kLabel, kPicture, kRow, kCol, kField, kValid, kWhen, kCells };

// A column over a field (none: computed, neither loaded nor stored) at a screen
// column (0: not shown), with its picture when one is given; no label, no row
// offset.
inline eval::Value column(const char* fieldName, int col, const std::string& picture = {}) {
  eval::Value c = eval::Value::newArray(kCells);
  auto& cells = c.array()->items;
  cells[kLabel] = eval::Value("");
  cells[kRow] = eval::Value(0);
  cells[kCol] = eval::Value(col);
  if (fieldName) cells[kField] = eval::Value(fieldName);
  if (!picture.empty()) cells[kPicture] = eval::Value(picture);
  return c;
}

// A cell of column `col` of a column array, to read or change in place.
inline eval::Value& cellOf(const eval::Value& columns, int col, int cell) {
  return columns.array()->items[std::size_t(col)].array()->items[std::size_t(cell)];
}

// C++ code as a cell's block or an event slot's.
inline eval::Value block(std::function<eval::Value(eval::Args&)> fn) {
  return eval::Value(eval::makeBlock(std::move(fn)));
}

}  // namespace zux::registers::columns
