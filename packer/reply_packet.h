// The QWK reply file of one board: block 0, then a header block and the
// text blocks of every reply of the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "common/config.h"
#include "common/qwk_format.h"
#include "common/reply_store.h"
#include "platform/cp437.h"
#include "platform/text_reader.h"

namespace kvl {

// Text beyond this is left out; the line that reaches it is still taken.
inline constexpr std::size_t ReplyTextLimit = 32000;
// Longer lines become several lines of this length.
inline constexpr std::size_t ReplyPieceLength = 79;

// Two empty lines and the program's signature after every reply's text.
inline constexpr std::string_view ReplyTagline = []() {
  using namespace literals;
  return std::string_view("ππ ■ KUVELO 0.10b ■π"_cp);
}();

// Date and time written into every header of a run.
struct RunStamp {
  std::string date;  // MM-DD-YY
  std::string time;  // HH:MM
};
RunStamp makeRunStamp(std::time_t when);

// What one run of the packer works with.
struct PackerRun {
  Config config;
  std::string workDir;  // config.workDir + "KUVELO$", without a final '/'
  RunStamp stamp;
};

// Results of buildReplyPacket.
enum class PacketResult {
  Done = 0,
  NoMsgFile = 1,   // the .MSG (or HEADERS.DAT) could not be created or written
  NoIndex = 2,
  NoInfo = 6,
  BadName = 7,     // the index name gives no valid board identifier
  Unreadable = 8,  // a reply text file failed to read
};

// The text of one reply file: each line (lines longer than 79 as pieces
// of 79) followed by 0xE3, ending after the line that reaches 32000 bytes.
std::string gatherReplyText(TextReader& in);

struct ReplyHeader {
  bool isPrivate = false;
  std::int16_t area = 0;
  std::string date, time;
  std::string to, from, subject, reference;
  long blockCount = 0;
  std::uint16_t number = 0;  // position of the record in the index, from 1
};

// The 128-byte header block; `to` is upper-cased (a-z only) here.
std::string formatReplyHeader(const ReplyHeader& header);

// Header block and text blocks of one reply: the text, the tagline and
// blanks to the end of the last block (a full block when the length is a
// multiple of 128).
std::string packReply(ReplyHeader header, std::string text);

// Writes work directory/<ID>.MSG from REPLY/<indexName> and DATA/<ID>.INF,
// and HEADERS.DAT beside it when a reply carries a long addressee or
// subject, printing the board line and a dot per reply, then zips them.
PacketResult buildReplyPacket(const PackerRun& run, const std::string& indexName);

}  // namespace kvl
