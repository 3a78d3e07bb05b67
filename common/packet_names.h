// The names a downloaded packet waits under in packetDir: <ID>.QWK, and
// <ID>.QW0 ... <ID>.QW9 for packets that arrived while one was waiting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvl {

inline constexpr int WaitingPacketSlots = 10;  // QW0 ... QW9

// True for a name ending in .QWK or .QW0 ... .QW9, in either case.
bool isPacketName(std::string_view name);

// The packets of `dir` in the order they are imported: board by board in
// name order; each board's .QWK first, then its .QW0 ... .QW9 by
// modification time, oldest first (name order between equal times).
std::vector<std::string> packetsInImportOrder(const std::string& dir);

// The first of <bbsId>.QWK, <bbsId>.QW0 ... <bbsId>.QW9 that no file in
// `dir` has (in any letter case); empty when all eleven are taken.
std::string freePacketName(const std::string& dir, std::string_view bbsId);

}  // namespace kvl
