#include "transfer/curl_options.h"

namespace kvl {

namespace {

// The host key is taken only when known_hosts (or the pin) says it is the
// one: an unknown or changed key ends the connection.
extern "C" int checkHostKey(CURL*, const curl_khkey*, const curl_khkey*, enum curl_khmatch match, void*) {
  return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

const char* protocolOf(Scheme s) {
  switch (s) {
    case Scheme::Ftp: return "ftp";
    case Scheme::Ftps: return "ftps";
    case Scheme::Http: return "http";
    case Scheme::Https: return "https";
    case Scheme::Sftp: return "sftp";
  }
  return "";
}

}  // namespace

long connectSeconds(const BoardLine& board) {
  return board.timeoutSeconds > 0 ? board.timeoutSeconds : DefaultConnectSeconds;
}
long stallSeconds(const BoardLine& board) {
  return board.timeoutSeconds > 0 ? board.timeoutSeconds : DefaultStallSeconds;
}

bool setupTransfer(CURL* easy, const BoardLine& board, const Credentials& who, const std::string& url) {
  bool ok = true;
  auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
  set(CURLOPT_URL, url.c_str());
  // Only the board's own protocol, and no redirect to anywhere else.
  set(CURLOPT_PROTOCOLS_STR, protocolOf(board.scheme));
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  // The receive buffer the curl program uses: fewer, larger writes.
  set(CURLOPT_BUFFERSIZE, 102400L);

  set(CURLOPT_CONNECTTIMEOUT, connectSeconds(board));
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, stallSeconds(board));
  set(CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds(board));

  if (!who.netrcFile.empty()) {
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    set(CURLOPT_NETRC_FILE, who.netrcFile.c_str());
  } else {
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  }
  if (who.password != nullptr) set(CURLOPT_PASSWORD, who.password->c_str());

  if (board.scheme == Scheme::Ftp)
    set(CURLOPT_USE_SSL, static_cast<long>(board.plainFtp ? CURLUSESSL_NONE : CURLUSESSL_ALL));
  if (board.scheme != Scheme::Sftp && !(board.scheme == Scheme::Ftp && board.plainFtp) &&
      board.scheme != Scheme::Http) {
    if (board.pin.empty()) {
      set(CURLOPT_SSL_VERIFYPEER, 1L);
      set(CURLOPT_SSL_VERIFYHOST, 2L);
    } else {
      // A self-signed certificate: the pinned key is the check instead of
      // the chain, and a key that does not match ends the connection.
      set(CURLOPT_PINNEDPUBLICKEY, board.pin.c_str());
      set(CURLOPT_SSL_VERIFYPEER, 0L);
      set(CURLOPT_SSL_VERIFYHOST, 0L);
    }
  }
  if (board.scheme == Scheme::Sftp) {
    if (!board.pin.empty()) {
      set(CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, board.pin.c_str());
    } else {
      set(CURLOPT_SSH_KNOWNHOSTS, who.knownHosts.c_str());
      set(CURLOPT_SSH_KEYFUNCTION, checkHostKey);
    }
  }
  if (board.scheme == Scheme::Http || board.scheme == Scheme::Https) {
    set(CURLOPT_FAILONERROR, 0L);
  }
  return ok;
}

}  // namespace kvl
