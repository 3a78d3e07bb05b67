/*
 * Takes the work directory in two steps, the lock and then the preparation, and prints a message
 * of its own for whichever fails.
 */
#include "packer/work_dir.h"

#include "platform/console.h"
#include "platform/locale_text.h"
#include "platform/cp437.h"

namespace kvl {

using namespace literals;

bool prepareWorkDir(const std::string& path, FileLock& lock) {
  if (!lockWorkDirectory(path, lock)) {
    console::print("\r\n Virhe! Työhakemisto %s on toisen ohjelman käytössä.\r\n Vastauspaketteja ei tehty.\r\n"_cp.c_str(),
                   printableText(nameFromFileSystem(path)).c_str());
    return false;
  }
  // Preparing empties the directory, so the lock has to be held first; otherwise another run could
  // lose files it is still packing.
  if (prepareWorkDirectory(path) != WorkDirState::Ready) {
    console::print("\r\n Virhe! Työhakemistoa %s ei voi käyttää: se puuttuu, on linkki tai ei ole "
                   "käyttäjän oma hakemisto.\r\n Vastauspaketteja ei tehty.\r\n"_cp.c_str(),
                   printableText(nameFromFileSystem(path)).c_str());
    return false;
  }
  return true;
}

}  // namespace kvl
