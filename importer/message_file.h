// The packet's MESSAGES.DAT as the importer reads it.
#pragma once

#include "platform/mapped_file.h"

namespace kvl {

// MESSAGES.DAT, read only at the positions the indexes name. Mapped when
// possible, so each text is copied once, into the text file.
using MessageFile = MappedFile;

}  // namespace kvl
