#include "common/packet_stamp.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/bbs_id.h"
#include "platform/file_io.h"

namespace kvl {

std::uint64_t packetDigest(std::string_view bytes) {
  // Four FNV-1a lanes over little-endian 64-bit words in turn, each step
  // folding the product's high half in, so that the multiplications overlap;
  // then the lanes and the last bytes into one: a few megabytes take well
  // under a millisecond.
  constexpr std::uint64_t Prime = 0x100000001b3ULL;
  constexpr std::uint64_t Basis = 0xcbf29ce484222325ULL;
  std::uint64_t lane[4] = {Basis, Basis ^ 1, Basis ^ 2, Basis ^ 3};
  auto word = [&](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + at, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
  };
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint64_t& h = lane[k];
      h = (h ^ word(i + 8 * k)) * Prime;
      h ^= h >> 32;
    }
  }
  std::uint64_t h = Basis;
  for (std::uint64_t l : lane) {
    h = (h ^ l) * Prime;
    h ^= h >> 32;
  }
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * Prime;
  return h;
}

std::string formatPacketStamp(const PacketStamp& stamp) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%lld\r\n%016" PRIx64 "\r\n%ld\r\n", stamp.size, stamp.digest,
                stamp.notStored);
  return stamp.packetTime + "\r\n" + numbers;
}

namespace {

// The next CR LF line of `text` from `at`; false when there is none.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line) {
  const std::size_t end = text.find("\r\n", at);
  if (end == std::string_view::npos) return false;
  line = text.substr(at, end - at);
  at = end + 2;
  return true;
}

}  // namespace

std::optional<PacketStamp> readPacketStamp(std::string_view bbsId) {
  const std::string path = boardFilePath(bbsId, BoardFile::Stamp);
  // Three short lines: anything longer is not this file.
  const long length = fileSize(path);
  std::string text;
  if (length < 0 || length > 256 || !readWholeFile(path, text)) return std::nullopt;
  std::size_t at = 0;
  std::string_view time, size, digest, notStored;
  if (!nextLine(text, at, time) || !nextLine(text, at, size) || !nextLine(text, at, digest) ||
      !nextLine(text, at, notStored) || at != text.size())
    return std::nullopt;
  PacketStamp stamp;
  stamp.packetTime = std::string(time);
  if (size.empty() || size.size() > 18 || digest.size() != 16) return std::nullopt;
  for (char c : size) {
    if (c < '0' || c > '9') return std::nullopt;
    stamp.size = stamp.size * 10 + (c - '0');
  }
  if (notStored.empty() || notStored.size() > 9) return std::nullopt;
  for (char c : notStored) {
    if (c < '0' || c > '9') return std::nullopt;
    stamp.notStored = stamp.notStored * 10 + (c - '0');
  }
  for (char c : digest) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    stamp.digest = stamp.digest << 4 | static_cast<std::uint64_t>(d);
  }
  return stamp;
}

}  // namespace kvl
