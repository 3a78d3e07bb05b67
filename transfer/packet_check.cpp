/*
 * Opens the file as a ZIP, runs each stored member name through safeMemberName and reports whether
 * both required names turned up, in any order.
 */
#include "transfer/packet_check.h"

#include <zip.h>

#include "archiver/unpack.h"
#include "archiver/zip_handle.h"

namespace kvl {

bool isQwkPacketFile(const std::string& path) {
  int error = 0;
  // Opened as PKUNZIP opens it, so what it can unpack is taken.
  const ZipArchive za(zip_open(path.c_str(), ZIP_RDONLY, &error));
  if (!za) return false;
  bool control = false, messages = false;
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // The raw name is taken without character set conversion; a null one is skipped, not treated
    // as a failure.
    const char* stored = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (stored == nullptr) continue;
    const std::string name = safeMemberName(stored);
    if (name == "CONTROL.DAT") control = true;
    if (name == "MESSAGES.DAT") messages = true;
  }
  return control && messages;
}

}  // namespace kvl
