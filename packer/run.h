// One run of the reply packer over every board's reply store.
#pragma once

#include "common/config.h"
#include "packer/reply_packet.h"

namespace kvl {

// The heading printed after the configuration banner.
inline constexpr std::string_view PackerHeading = []() {
  using namespace literals;
  return std::string_view(" Valmistellaan vastauspaketit lähetettäviksi:\r\n"_cp);
}();

// Packs REPLY/*.KND in directory order, each from a freshly emptied work
// directory, and removes the directory at the end. Returns the exit status.
int runPacker(const Config& config, const RunStamp& stamp);

}  // namespace kvl
