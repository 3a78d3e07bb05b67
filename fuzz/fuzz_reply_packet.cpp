// The packer's reply text and blocks: a reply text file read as the packer
// reads it (gatherReplyText), the header and text blocks of one reply
// (packReply) with fields from the input, and its HEADERS.DAT section.
// Parts split at "\n--\n": the text file, then to, subject and reference.
#include <cstdlib>

#include "common/qwk_format.h"
#include "fuzz/fuzz_support.h"
#include "packer/headers_dat.h"
#include "packer/reply_packet.h"
#include "platform/text_reader.h"

using namespace kvl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string parts[4];
  fuzz::splitParts(data, size, parts, 4);
  const std::string path = fuzz::writeScratch("REPLY.0", parts[0]);

  TextReader in;
  KVL_FUZZ_CHECK(in.open(path));
  const std::string text = gatherReplyText(in);
  KVL_FUZZ_CHECK(text.size() <= ReplyTextLimit + ReplyPieceLength + 1);
  // Lines end in 0xE3 and none is longer than a piece.
  std::size_t run = 0;
  for (char c : text) {
    if (c == QwkLineEnd) {
      run = 0;
    } else {
      KVL_FUZZ_CHECK(c != '\n');
      KVL_FUZZ_CHECK(++run <= ReplyPieceLength);
    }
  }
  KVL_FUZZ_CHECK(text.empty() || text.back() == QwkLineEnd);

  ReplyHeader h;
  h.isPrivate = !parts[1].empty() && (parts[1][0] & 1);
  h.area = static_cast<std::int16_t>(parts[1].size() * 37);
  h.date = "01-15-97";
  h.time = "21:45";
  h.to = parts[1];
  h.from = "MATTI MEIKALAINEN";
  h.subject = parts[2];
  h.reference = parts[3];
  const std::string blocks = packReply(h, text);
  KVL_FUZZ_CHECK(blocks.size() % QwkBlockSize == 0 && blocks.size() >= 2 * QwkBlockSize);
  const QwkField countField = qwkField(QwkHeaderField::BlockCount);
  const long count = std::strtol(blocks.substr(countField.offset, countField.width).c_str(), nullptr, 10);
  KVL_FUZZ_CHECK(count == static_cast<long>(blocks.size() / QwkBlockSize));
  KVL_FUZZ_CHECK(blocks.compare(QwkBlockSize, text.size(), text) == 0);
  // The filling after the tagline is blanks.
  for (std::size_t i = QwkBlockSize + text.size() + ReplyTagline.size(); i < blocks.size(); ++i)
    KVL_FUZZ_CHECK(blocks[i] == ' ');

  // A HEADERS.DAT section is whole lines of its own, values without a
  // line end or a separator byte in them.
  const std::string section = replyHeadersSection(0x80, text);
  if (!section.empty()) {
    KVL_FUZZ_CHECK(section.starts_with("[80]\r\nUtf8 = false\r\n") && section.ends_with("\r\n\r\n"));
    KVL_FUZZ_CHECK(section.find(QwkLineEnd) == std::string::npos);
    KVL_FUZZ_CHECK(section.find("To: ") != std::string::npos || section.find("Subject: ") != std::string::npos);
  }
  return 0;
}
