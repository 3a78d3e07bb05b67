// The one padding helper of the tests, free of every other part of the
// system so that the tests of each layer can use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvl::test {

// `text` cut or filled with spaces to `width` bytes, as fixed fields and
// screen rows are.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace kvl::test
