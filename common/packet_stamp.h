// DATA/<bbsId>.PKT: which MESSAGES.DAT the board's last import came from.
//
// Hosts write the packet's time without seconds, so two packets of one
// minute carry the same time; the time alone cannot tell them apart. The
// file is four CR LF lines of code page 437 text, written with the .INF:
//
//   03-17-1997,21:05:00          the packet's time, as the .INF's line 5
//   12800                        MESSAGES.DAT's size in bytes, decimal
//   8c5e3f0a1b2c3d4e             its 64-bit digest (packetDigest), 16 hex digits
//
// Only the importer reads it. A base without it, or with one whose time is
// not the .INF's (its last writing failed), is judged by the time alone.
//
//   1                            messages of it not stored (their areas are
//                                not in its CONTROL.DAT): the packet is kept
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvl {

struct PacketStamp {
  std::string packetTime;
  long long size = 0;
  std::uint64_t digest = 0;
  long notStored = 0;

  // The same packet: time, size and digest.
  bool samePacket(const PacketStamp& other) const {
    return packetTime == other.packetTime && size == other.size && digest == other.digest;
  }
};

// The 64-bit digest of `bytes`: four FNV-1a lanes over little-endian
// 64-bit words taken in turn (word k of each 32 bytes to lane k), each
// product's high half folded into its low half; the lanes then combined
// the same way in order, and the last bytes (fewer than 32) by plain FNV-1a.
std::uint64_t packetDigest(std::string_view bytes);

std::string formatPacketStamp(const PacketStamp& stamp);
// The board's stamp; none when the file is missing or not of this form.
std::optional<PacketStamp> readPacketStamp(std::string_view bbsId);

}  // namespace kvl
