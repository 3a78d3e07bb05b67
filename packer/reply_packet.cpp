#include "packer/reply_packet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "common/bbs_id.h"
#include "common/bbs_info.h"
#include "packer/headers_dat.h"
#include "packer/zip_packet.h"
#include "platform/console.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/safe_replace.h"

namespace kvl {

using namespace literals;

namespace {

// Names are cut to the width of the header's name fields.
constexpr std::size_t NameField = qwkField(QwkHeaderField::From).width;

// A file of the packet (the .MSG, HEADERS.DAT), written through a
// descriptor that refuses to follow a link planted under its name.
class PacketFileWriter {
 public:
  bool create(const std::string& path) {
    FdHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    file_ = FileHandle::adopt(std::move(fd), "wb");
    return static_cast<bool>(file_);
  }
  void write(std::string_view bytes) {
    if (ok_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) ok_ = false;
  }
  // True when every byte reached the file.
  bool close() { return file_.close() && ok_; }

 private:
  FileHandle file_;
  bool ok_ = true;
};

}  // namespace

RunStamp makeRunStamp(std::time_t when) {
  std::tm t{};
  ::localtime_r(&when, &t);
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100, t.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d", t.tm_hour % 100, t.tm_min % 100);
  return {date, time};
}

std::string gatherReplyText(TextReader& in) {
  std::string text;
  text.reserve(ReplyTextLimit + ReplyPieceLength + 1 + ReplyTagline.size() + QwkBlockSize);
  while (text.size() < ReplyTextLimit) {
    std::string line = in.readLine(ReplyPieceLength);
    // The end of the file adds nothing; a last line without a line end counts.
    if (line.empty() && !in.good()) break;
    text += line;
    text += QwkLineEnd;
    if (!in.good()) break;
  }
  return text;
}

std::string formatReplyHeader(const ReplyHeader& h) {
  using F = QwkHeaderField;
  std::string block(QwkBlockSize, ' ');
  writeQwkField(block, F::Status, h.isPrivate ? "*" : " ");
  writeQwkField(block, F::Number, std::to_string(h.area));
  writeQwkField(block, F::Date, h.date);
  writeQwkField(block, F::Time, h.time);
  writeQwkField(block, F::To, upperAscii(h.to));
  writeQwkField(block, F::From, h.from);
  writeQwkField(block, F::Subject, h.subject);
  // The password stays blank.
  writeQwkField(block, F::Reference, h.reference);
  writeQwkField(block, F::BlockCount, std::to_string(h.blockCount));
  writeQwkField(block, F::Active, std::string_view(&QwkActiveMessage, 1));
  writeQwkWord(block, F::Conference, static_cast<std::uint16_t>(h.area));
  writeQwkWord(block, F::LogicalNumber, h.number);
  // The network tag stays blank.
  return block;
}

std::string packReply(ReplyHeader header, std::string text) {
  text += ReplyTagline;
  std::size_t textBlocks = text.size() / QwkBlockSize + 1;
  // Blanks, not zero bytes: hosts take the padding as part of the text.
  text.resize(textBlocks * QwkBlockSize, ' ');
  header.blockCount = static_cast<long>(textBlocks + 1);
  return formatReplyHeader(header) + text;
}

PacketResult buildReplyPacket(const PackerRun& run, const std::string& indexName) {
  std::string name = indexName.size() > 4 ? indexName.substr(0, indexName.size() - 4) : std::string();
  if (!isValidBbsId(name)) {
    // Anything else could build file names outside DATA/ and REPLY/.
    console::print("\r\n Virhe! Virheellinen BBS-tunnus tiedoston nimessä: %s"_cp.c_str(),
                   printableText(indexName).c_str());
    return PacketResult::BadName;
  }
  const std::string bbsId = upperAscii(name);

  std::string bbsName, userName;
  if (!readInfoForPacker(bbsId, bbsName, userName)) {
    console::print("\r\n Virhe! Ei avaa: %s.INF", bbsId.c_str());
    return PacketResult::NoInfo;
  }
  console::print("\r\n %s  ", printableText(bbsName.substr(0, NameField)).c_str());
  userName.resize(std::min(userName.size(), NameField));

  // Taken before the texts are read: a reply changed in between makes the
  // digest older than the packet, so the store is kept after the upload.
  const std::string digest = replyStoreDigest(bbsId);
  const std::string digestPath = run.config.replyPacketDir + bbsId + ReplyDigestExtension;
  removeFile(digestPath);

  const std::string msgName = bbsId + ".MSG";
  PacketFileWriter msg;
  if (!msg.create(run.workDir + "/" + msgName)) return PacketResult::NoMsgFile;

  std::string block0(bbsId);
  block0.resize(QwkBlockSize, ' ');
  msg.write(block0);

  const std::string indexPath = std::string(ReplyDir) + indexName;
  {
    TextReader probe;
    if (!probe.open(indexPath)) return PacketResult::NoIndex;
  }
  const std::vector<ReplyRecord> records = readReplyRecords(indexPath);
  long offset = QwkBlockSize;  // of the next header block in the .MSG
  std::string headers;         // HEADERS.DAT, when a reply has a long value
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ReplyRecord& r = records[i];
    const std::string textPath = replyTextPath(bbsId, r.slot);
    TextReader textFile;
    // A reply without its text file is left out; its number stays unused.
    if (!textFile.open(textPath)) continue;
    std::string text = gatherReplyText(textFile);
    if (textFile.ioError()) {
      // Sending part of a reply as if it were whole would lose the rest
      // unnoticed; the store stays for another run.
      console::print("\r\n Virhe! Tiedostoa %s ei voi lukea, vastauspakettia ei tehty"_cp.c_str(),
                     printableText(textPath).c_str());
      return PacketResult::Unreadable;
    }
    textFile.close();

    ReplyHeader h;
    h.isPrivate = (r.flags & ReplyFlag::Private) != 0;
    h.area = static_cast<std::int16_t>(r.area);
    h.date = run.stamp.date;
    h.time = run.stamp.time;
    h.to = r.to;
    h.from = userName;
    h.subject = r.subject;
    h.reference = r.reference;
    h.number = static_cast<std::uint16_t>(i + 1);
    headers += replyHeadersSection(offset, text);
    const std::string packed = packReply(std::move(h), std::move(text));
    msg.write(packed);
    offset += static_cast<long>(packed.size());
    console::write(".");
  }
  const auto cannotWrite = [](std::string_view file) {
    // A cut-off file would go out as a damaged packet; the old one stays.
    console::print("\r\n Virhe! Tiedostoa %s ei voi kirjoittaa, vastauspakettia ei tehty"_cp.c_str(),
                   std::string(file).c_str());
    return PacketResult::NoMsgFile;
  };
  if (!msg.close()) return cannotWrite(msgName);
  if (!headers.empty()) {
    PacketFileWriter headersFile;
    if (!headersFile.create(run.workDir + "/" + std::string(ReplyHeadersName))) return cannotWrite(ReplyHeadersName);
    headersFile.write(headers);
    if (!headersFile.close()) return cannotWrite(ReplyHeadersName);
  }
  console::write("\r\n");

  // kvlsiirto clears the store after the upload only while it still
  // matches this digest.
  if (zipReplyPacket(run, bbsId) == 0 && !digest.empty()) replaceFile(digestPath, digest + "\r\n");
  return PacketResult::Done;
}

}  // namespace kvl
