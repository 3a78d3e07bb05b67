/*
 * Builds the whole copy in memory before replaceFile touches the destination.
 */
#include "side_file.h"

#include "platform/safe_replace.h"
#include "platform/text_reader.h"

namespace kvl {

void copyTextFile(const std::string& source, const std::string& destination) {
  TextReader in;
  if (!in.open(source)) return;
  std::string out;
  while (in.good()) {
    std::string line = in.readLine(255);
    // A last read that yields nothing must not add a blank line.
    if (!in.good() && line.empty()) break;
    out += line;
    out += "\r\n";
  }
  replaceFile(destination, out);
}

}  // namespace kvl
