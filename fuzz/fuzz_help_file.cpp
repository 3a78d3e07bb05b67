// The help file reader: the input's first byte is a count of keys, that
// many bytes choose keys (arrows, pages, Home, End, letters), the rest is
// the help file. The viewer keeps at most its 400 lines of 79 characters,
// its first shown line stays within them whatever the keys, and F1's
// screen ends at Esc with its bottom line in place.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "reader/commands.h"
#include "reader/session.h"
#include "toolkit/keys.h"
#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"
#include "toolkit/text_viewer.h"

using namespace kvl;

namespace {
constexpr KeyCode Keys[] = {Key::Up, Key::Down, Key::PgUp, Key::PgDn, Key::Home, Key::End, Key::Left, Key::Right,
                            Key::Enter, 'x', Key::F1, ' '};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t keyCount = std::min<std::size_t>(data[0] % 17, size - 1);
  std::vector<KeyCode> keys;
  for (std::size_t i = 0; i < keyCount; ++i) keys.push_back(Keys[data[1 + i] % std::size(Keys)]);
  const std::string_view file(reinterpret_cast<const char*>(data) + 1 + keyCount, size - 1 - keyCount);
  const std::string path = fuzz::writeScratch("LUKU.KHL", file);

  MemoryTerminal terminal;
  Screen screen(terminal);
  {
    TextViewer viewer(screen);
    viewer.row = 1;
    viewer.height = 24;
    KVL_FUZZ_CHECK(viewer.load(path) == TextViewer::LoadResult::Loaded);
    KVL_FUZZ_CHECK(viewer.lineCount >= 0 && viewer.lineCount <= TextViewer::MaxLines);
    for (int i = 0; i < TextViewer::MaxLines; ++i)
      KVL_FUZZ_CHECK(std::memchr(viewer.lines[i], '\0', TextViewer::LineSize) != nullptr);
    for (KeyCode k : keys) {
      viewer.handleKey(k);
      KVL_FUZZ_CHECK(viewer.top >= 0 && viewer.top <= std::max<int>(0, viewer.lineCount));
    }
  }

  ReaderSession session(screen);
  for (KeyCode k : keys)
    if (k != Key::Enter) terminal.pushKey(k);
  terminal.pushKey(Key::Esc);
  showHelp(session, path);
  KVL_FUZZ_CHECK(screen.rowText(25).substr(29, 21) == "Esc - poistu ohjeesta");
  return 0;
}
