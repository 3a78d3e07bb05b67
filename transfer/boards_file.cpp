/*
 * Turns the text of the boards file into a list of boards and a list of error messages.
 * parseBoardsFile converts the bytes to code page 437 and cuts them into lines; parseBoardLine
 * splits a line into an id, an address and options, and hands the address to parseUrl and each
 * option to parseOption. These fill one BoardLine and return false with a message at the first
 * error. A bad line costs only itself: its message is kept and reading goes on.
 */
#include "transfer/boards_file.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "common/bbs_id.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/utf8_text.h"

namespace kvl {

using namespace literals;

namespace {

// Splits at runs of spaces and tabs; a blank line gives an empty list. The results are views into
// the line, so its storage must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Space fails too, and so do bytes from 0x80 up, whether char is signed or not. An empty string
// passes, so callers that need text test for that themselves.
bool isPrintableAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Owns the libcurl URL handle for one parse; copying the struct would make two owners free the
// same handle.
struct UrlHandle {
  CURLU* u = curl_url();
  ~UrlHandle() { curl_url_cleanup(u); }
  // Copies the text out and frees libcurl's string. A part that is absent and one that is empty
  // both come back as an empty string.
  std::string part(CURLUPart which) const {
    char* text = nullptr;
    if (curl_url_get(u, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
    std::string out(text);
    curl_free(text);
    return out;
  }
  bool has(CURLUPart which) const {
    char* text = nullptr;
    const bool there = curl_url_get(u, which, &text, 0) == CURLUE_OK && text != nullptr;
    curl_free(text);
    return there;
  }
};

// The scheme is stored first, because parseOption judges tls= and pin= by it. On failure the
// result may be partly filled.
bool parseUrl(std::string_view text, BoardLine& out, std::string& error) {
  if (!isPrintableAscii(text)) {
    error = "osoitteessa on merkki, jota ei voi käyttää"_cp.str();
    return false;
  }
  UrlHandle url;
  // With flags 0 libcurl guesses no scheme, so an address without one is refused here, as is one
  // whose scheme this libcurl does not support.
  if (url.u == nullptr || curl_url_set(url.u, CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) {
    error = "osoite ei kelpaa: "_cp.str() + std::string(text);
    return false;
  }
  const std::string scheme = url.part(CURLUPART_SCHEME);
  if (scheme == "ftp") out.scheme = Scheme::Ftp;
  else if (scheme == "ftps") out.scheme = Scheme::Ftps;
  else if (scheme == "http") out.scheme = Scheme::Http;
  else if (scheme == "https") out.scheme = Scheme::Https;
  else if (scheme == "sftp") out.scheme = Scheme::Sftp;
  else {
    error = "osoitteen alun pitää olla ftp://, ftps://, http://, https:// tai sftp://"_cp.str();
    return false;
  }
  // The password lives in ~/.netrc or in memory only, never in this file.
  if (url.has(CURLUPART_PASSWORD)) {
    error = "salasanaa ei kirjoiteta tähän tiedostoon: käytä tiedostoa ~/.netrc"_cp.str();
    return false;
  }
  if (url.has(CURLUPART_QUERY) || url.has(CURLUPART_FRAGMENT)) {
    error = "osoite nimeää hakemiston, siinä ei voi olla ?- tai #-osaa"_cp.str();
    return false;
  }
  out.host = url.part(CURLUPART_HOST);
  out.user = url.part(CURLUPART_USER);
  if (out.host.empty()) {
    error = "osoitteesta puuttuu palvelimen nimi"_cp.str();
    return false;
  }
  // Takes libcurl's own form of the address, then makes sure it ends in a slash, since it names a
  // directory: a path /qwk becomes /qwk/.
  out.url = url.part(CURLUPART_URL);
  if (out.url.empty() || out.url.back() != '/') out.url += '/';
  return true;
}

// Must run after parseUrl. A known name with a value that no branch accepts falls through to the
// unknown-option error at the end, except where a branch has its own message. When an option is
// repeated, the later value wins.
bool parseOption(std::string_view word, BoardLine& out, std::string& error) {
  // Splits at the first '=' only, so the '=' padding at the end of a base64 pin stays in the
  // value.
  const std::size_t eq = word.find('=');
  const std::string name = eq == std::string_view::npos ? std::string(word) : std::string(word.substr(0, eq));
  const std::string value = eq == std::string_view::npos ? std::string() : std::string(word.substr(eq + 1));
  if (name == "tls" && value == "ei") {
    if (out.scheme != Scheme::Ftp) {
      error = "tls=ei käy vain ftp://-osoitteelle"_cp.str();
      return false;
    }
    out.plainFtp = true;
    return true;
  }
  if (name == "pin" && !value.empty()) {
    std::string v = value;
    // For sftp the prefix and padding are removed, so SHA256:AbC and sha256//AbC= are both stored
    // as AbC. For the other schemes the sha256// prefix is required and kept.
    if (out.scheme == Scheme::Sftp) {
      // The host key's SHA256 as ssh-keygen -l shows it, or as TLS pins are written.
      for (std::string_view prefix : {"SHA256:", "sha256//"})
        if (v.rfind(prefix, 0) == 0) v = v.substr(prefix.size());
      while (!v.empty() && v.back() == '=') v.pop_back();
    } else if (v.rfind("sha256//", 0) != 0) {
      error = "pin= kirjoitetaan muodossa pin=sha256//<base64>"_cp.str();
      return false;
    }
    // Skips the 8 characters of sha256//, which the branch above has made certain are there; the
    // prefix alone leaves nothing and is refused.
    const std::string_view b64 = out.scheme == Scheme::Sftp ? std::string_view(v) : std::string_view(v).substr(8);
    const bool ok = !b64.empty() && std::all_of(b64.begin(), b64.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
             c == '=';
    });
    if (!ok) {
      error = "pin= kirjoitetaan muodossa pin=sha256//<base64>"_cp.str();
      return false;
    }
    out.pin = v;
    return true;
  }
  if (name == "vain" && value == "nouto") {
    out.send = false;
    return true;
  }
  // The spelling with ä is compared in code page 437, the form the line has after
  // parseBoardsFile's conversion.
  if (name == "vain" && (value == "lahetys" || value == "lähetys"_cp.str())) {
    out.fetch = false;
    return true;
  }
  // At most four digits reach stol, so it can neither throw nor overflow. 0 and 9999 get this far,
  // fail the range test and drop to the message below.
  if (name == "aikaraja" && !value.empty() && value.size() <= 4 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const long seconds = std::stol(value);
    if (seconds >= 1 && seconds <= 3600) {
      out.timeoutSeconds = seconds;
      return true;
    }
  }
  if (name == "aikaraja") {
    error = "aikaraja= on sekunteja 1-3600"_cp.str();
    return false;
  }
  // The name must be a plain file name: a slash or backslash, "." and ".." are refused, so it
  // cannot lead to another directory.
  if (name == "rep" && !value.empty() && value.size() <= 64 && isPrintableAscii(value) &&
      value.find('/') == std::string::npos && value.find('\\') == std::string::npos && value != "." &&
      value != "..") {
    out.repName = value;
    return true;
  }
  error = "tuntematon valinta: "_cp.str() + std::string(word);
  return false;
}

}  // namespace

// True with an empty id means a blank or comment line, which the caller must skip. The result is
// reset first, so nothing carries over from an earlier line. The first '#' ends the line, even in
// the middle of a word.
bool parseBoardLine(std::string_view line, BoardLine& out, std::string& error) {
  out = BoardLine{};
  const std::size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  const std::vector<std::string_view> w = words(line);
  if (w.empty()) return true;
  if (!isValidBbsId(w[0])) {
    error = "BBS-tunnus ei kelpaa (1-8 kirjainta tai numeroa)"_cp.str();
    return false;
  }
  if (w.size() < 2) {
    error = "BBS-tunnuksen jälkeen puuttuu osoite"_cp.str();
    return false;
  }
  // Upper case makes abc and ABC the same board when parseBoardsFile looks for duplicates.
  out.id = upperAscii(w[0]);
  if (!parseUrl(w[1], out, error)) return false;
  for (std::size_t i = 2; i < w.size(); ++i)
    if (!parseOption(w[i], out, error)) return false;
  if (!out.fetch && !out.send) {
    error = "vain=nouto ja vain=lahetys yhdessä jättävät mitään tekemättä"_cp.str();
    return false;
  }
  // Tested after the whole line is read, because options come in any order and tls=ei may follow
  // pin=.
  if (!out.pin.empty() && (out.plainFtp || out.scheme == Scheme::Http)) {
    // A pin checks nothing on a connection without TLS.
    error = "pin= vaatii salatun yhteyden (ei tls=ei eikä http://)"_cp.str();
    return false;
  }
  if (out.repName.empty()) out.repName = out.id + ".REP";
  return true;
}

BoardsFile parseBoardsFile(std::string_view bytes) {
  BoardsFile file;
  // UTF-8 sequences become code page 437; bytes that are not UTF-8 stay as
  // they are, which is code page 437 already.
  const std::string text = utf8TextToCp437(bytes);
  std::size_t pos = 0;
  int number = 0;
  // A last line without a line break is still read, and a break at the very end adds no empty
  // line: "A\nB\n" gives two lines.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    // Counts blank, comment and refused lines too, so the number in a message is the line's place
    // in the file.
    ++number;
    // A UTF-8 byte order mark left in place would become part of the first word and spoil the BBS
    // id.
    if (number == 1 && line.substr(0, 3) == "\xef\xbb\xbf") line.remove_prefix(3);
    BoardLine board;
    std::string error;
    if (!parseBoardLine(line, board, error)) {
      file.errors.push_back(std::string(BoardsFileName) + " rivi " + std::to_string(number) + ": " + error +
                            "; rivi ohitetaan"_cp.str());
      continue;
    }
    if (board.id.empty()) continue;
    board.lineNumber = number;
    // Compares with accepted boards only: the first good line for an id wins, and a refused line
    // does not reserve its id.
    const bool duplicate = std::any_of(file.boards.begin(), file.boards.end(),
                                       [&](const BoardLine& b) { return b.id == board.id; });
    if (duplicate) {
      file.errors.push_back(std::string(BoardsFileName) + " rivi " + std::to_string(number) + ": BBS " + board.id +
                            " on jo aiemmalla rivillä; rivi ohitetaan"_cp.str());
      continue;
    }
    file.boards.push_back(std::move(board));
  }
  return file;
}

}  // namespace kvl
