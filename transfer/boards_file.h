// YHTEYDET.TXT: one board a line, "<BBS ID> <URL> [option ...]", '#' starts
// a comment. Read as UTF-8 or code page 437.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvl {

inline constexpr const char* BoardsFileName = "YHTEYDET.TXT";

enum class Scheme { Ftp, Ftps, Http, Https, Sftp };

struct BoardLine {
  int lineNumber = 0;
  std::string id;      // upper case
  std::string url;     // the folder, ending in '/'
  Scheme scheme = Scheme::Ftp;
  std::string user;    // from the URL, may be empty
  std::string host;
  bool plainFtp = false;  // tls=ei: ftp:// without AUTH TLS
  std::string pin;        // "sha256//<base64>" (TLS) or the bare base64 (SFTP)
  bool fetch = true;      // not vain=lahetys
  bool send = true;       // not vain=nouto
  long timeoutSeconds = 0;  // aikaraja=; 0 keeps the defaults
  std::string repName;      // name the host takes the reply packet under
};

struct BoardsFile {
  std::vector<BoardLine> boards;
  std::vector<std::string> errors;  // one Finnish line (code page 437) per bad line
};

// Parses the file's bytes. Every bad line is named by its number and left out.
BoardsFile parseBoardsFile(std::string_view bytes);

// One line; false with `error` set (without the line number) when it is bad.
// An empty or comment-only line gives true with an empty id.
bool parseBoardLine(std::string_view line, BoardLine& out, std::string& error);

}  // namespace kvl
