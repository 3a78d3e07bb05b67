// What happens on disk around a transfer: the hidden file a download is
// written to, the name it is given once it is a whole packet, and where a
// reply packet goes once the board has confirmed it.
#pragma once

#include <ctime>
#include <string>

namespace kvl {

inline constexpr const char* SentPacketDir = "LAHETETYT/";

// The hidden name a board's download is written under in `packetDir`.
std::string partialPacketPath(const std::string& packetDir, const std::string& bbsId);
// Where a body that is not a packet is kept for the user to read.
std::string rejectedBodyPath(const std::string& packetDir, const std::string& bbsId);

// Flushes `fd` to the disk; false (with errno) when that failed.
bool flushToDisk(int fd);

// Gives the whole download at `partial` the first free packet name of the
// board (never replacing a file) and makes it last on disk. Returns the
// name taken, or empty: errno EEXIST when all names are taken.
std::string placeFetchedPacket(const std::string& packetDir, const std::string& bbsId, const std::string& partial);

// Moves `rep` to LAHETETYT/<file name>.<YYYYMMDD-HHMMSS> (a further
// "-N" when that is taken). Returns the new path, or empty on failure.
std::string moveSentPacket(const std::string& rep, std::time_t when);

}  // namespace kvl
