#pragma once
// TRANSFORM of texts in one picture, the picture read once: exactly what
// transform() makes of a text value, for the many texts a report lays into
// one picture (the codes of a chart in their structures).
#include <string>
#include <string_view>

namespace zux::eval {

class TextPicture {
 public:
  explicit TextPicture(std::string_view picture);
  std::string operator()(std::string_view text) const;

 private:
  std::string template_;
  bool insert_ = false, upperAll_ = false;
};

}  // namespace zux::eval
