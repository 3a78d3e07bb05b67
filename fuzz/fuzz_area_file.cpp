// The .BBS area file as its two readers take it: the reader's loadAreas and
// the importer's stored-area step, which then carries the stored messages
// over (an empty packet) and writes the base anew, which must be consistent.
#include <sys/stat.h>

#include "common/area_file.h"
#include "common/bbs_id.h"
#include "common/qwk_format.h"
#include "fuzz/board_fixture.h"
#include "fuzz/fuzz_support.h"
#include "importer/import.h"
#include "platform/file_io.h"
#include "reader/loaded_bbs.h"
#include "reader/session.h"
#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"

using namespace kvl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view areaFile(reinterpret_cast<const char*>(data), size);
  fuzz::Installation installation(fuzz::scratchDir() + "install");
  const test::Board stored = fuzz::writeStoredBoard(3);
  fuzz::writeScratch("install/DATA/FUZZ.BBS", areaFile);

  {
    MemoryTerminal terminal;
    Screen screen(terminal);
    ReaderSession session(screen);
    session.currentBbsId = fuzz::BoardId;
    loadAreas(session);
    KVL_FUZZ_CHECK(session.areas.size() <= MaxAreas);
    for (const AreaTable::Entry& e : session.areas) {
      const AreaRecord& r = e.record;
      KVL_FUZZ_CHECK(e.number >= 0 && e.number <= MaxAreaNumber);
      KVL_FUZZ_CHECK(r.state == AreaState::None || r.state == AreaState::Defined);
      KVL_FUZZ_CHECK(r.name.size() <= 25);
    }
  }

  ::mkdir("TMP", 0755);
  fuzz::writeScratch("install/TMP/CONTROL.DAT", fuzz::controlFile(0));
  fuzz::writeScratch("install/TMP/MESSAGES.DAT", std::string(QwkBlockSize, ' '));
  const std::string oldIndex = encodeIndex(stored.entries);
  ImportResult result = importPacket("TMP", "FUZZ.QWK");
  if (result == ImportResult::Ok || result == ImportResult::KeptPacket) {
    fuzz::checkBaseConsistent();
  } else {
    // A refused import leaves the base as it was.
    std::string index;
    KVL_FUZZ_CHECK(readWholeFile(boardFilePath(fuzz::BoardId, BoardFile::Index), index));
    KVL_FUZZ_CHECK(index == oldIndex);
  }
  return 0;
}
