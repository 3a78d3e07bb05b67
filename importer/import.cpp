/*
 * Builds the state of one import and runs its two phases on it, the control file before the
 * messages; a phase's result other than ContinueImport ends the import.
 */
#include "import.h"

#include <new>

#include "importer/import_state.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace kvl {

using namespace literals;

namespace {
constexpr std::size_t InitialMessageRoom = 1024;

// True when no hook is set or the hook does not refuse; the allocation itself follows in the
// caller.
bool obtain(const ImportOptions& options, WorkingTable table) {
  return !(options.refuseTable && options.refuseTable(table));
}
}  // namespace

ImportResult importPacket(const std::string& workDir, const std::string& packetName, const ImportOptions& options) {
  ImportState state(workDir);
  state.packetName = packetName;
  // Both tables come from the heap for this import and go with it.
  bool areas = false, messages = false;
  try {
    if (obtain(options, WorkingTable::Areas)) {
      state.areas = makeAreaTable();
      areas = true;
    }
  } catch (const std::bad_alloc&) {
  }
  // No return yet: the message table is still tried, so a run short of both prints both lines.
  if (!areas) console::write("Muisti loppuu (area)\n"_cp);
  try {
    if (obtain(options, WorkingTable::Messages)) {
      // Room grows with the messages the packet holds.
      state.messages.reserve(InitialMessageRoom);
      // Set only once reserve has returned, so a bad_alloc leaves it false.
      messages = true;
    }
  } catch (const std::bad_alloc&) {
  }
  if (!messages) console::write("Muisti loppuu (msg)\n"_cp);
  if (!areas || !messages) return ImportResult::NoMemory;

  ImportResult result = importControlFile(state);
  if (result != ContinueImport) return result;
  return importMessages(state);
}

}  // namespace kvl
