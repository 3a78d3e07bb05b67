// A text block of the .MSG file as the viewer and the compaction read it:
// readTextBlock and MessageViewer::loadMessage at an offset and line count
// taken from the input's first six bytes (as a damaged index would give).
#include <cstring>

#include "common/message_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"
#include "reader/message_viewer.h"
#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"

using namespace kvl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  std::int32_t rawOffset;
  std::int16_t lineCount;
  std::memcpy(&rawOffset, data, 4);
  std::memcpy(&lineCount, data + 4, 2);
  std::string_view file(reinterpret_cast<const char*>(data + 6), size - 6);
  // Mostly an offset inside the file, sometimes the raw value as it stands.
  long offset = rawOffset;
  if (!file.empty() && (rawOffset & 1) == 0) offset = static_cast<long>(static_cast<std::uint32_t>(rawOffset) % (file.size() + 1));

  fuzz::Installation installation(fuzz::scratchDir() + "install");
  const std::string path = fuzz::writeScratch("install/DATA/FUZZ.MSG", file);

  for (std::size_t limit : {std::size_t(79), std::size_t(255), static_cast<std::size_t>(-1)}) {
    TextReader in;
    KVL_FUZZ_CHECK(in.open(path));
    TextBlock block;
    bool whole = readTextBlock(in, offset, lineCount, limit, block);
    KVL_FUZZ_CHECK(block.line1.size() <= limit && block.line2.size() <= limit);
    KVL_FUZZ_CHECK(static_cast<long>(block.body.size()) <= (lineCount > 0 ? lineCount : 0));
    for (const std::string& line : block.body) KVL_FUZZ_CHECK(line.size() <= limit);
    if (offset >= 0 && lineCount >= 0 && whole) KVL_FUZZ_CHECK(static_cast<long>(block.body.size()) == lineCount);
  }

  MemoryTerminal terminal;
  Screen screen(terminal);
  MessageViewer viewer(screen);
  using R = MessageViewer::LoadResult;
  const R result = viewer.loadMessage("FUZZ", offset, lineCount);
  KVL_FUZZ_CHECK(result == R::Loaded || result == R::FileMissing || result == R::OutsideFile || result == R::ReadError);
  if (result == R::Loaded) {
    KVL_FUZZ_CHECK(viewer.lineTotal >= 0 && viewer.lineTotal <= (lineCount > 0 ? lineCount : 0));
    // Held as the screen shows it: no tab is left, every line is there.
    KVL_FUZZ_CHECK(viewer.lines.size() >= static_cast<std::size_t>(viewer.lineTotal));
    for (int i = 0; i < viewer.lineTotal; ++i)
      KVL_FUZZ_CHECK(viewer.lines[static_cast<std::size_t>(i)].find('\t') == std::string::npos);
    viewer.draw();
  }
  return 0;
}
