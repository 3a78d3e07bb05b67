/*
 * Turns the outcome of a failed transfer into one Finnish line in code page 437. The libcurl code
 * picks the text, and other fields of the outcome refine it where one code covers several causes:
 * a timeout, a refused server key or certificate, a failed write. The time limits quoted come from
 * the same functions setupTransfer uses, so the line names the limit that was set.
 */
#include "transfer/failure_text.h"

#include <cerrno>

#include "platform/console.h"
#include "platform/cp437.h"
#include "transfer/curl_options.h"

namespace kvl {

using namespace literals;

std::string failureText(const TransferOutcome& o, const BoardLine& board) {
  switch (o.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "palvelimen nimeä "_cp.str() + printableText(board.host) + " ei löydy"_cp.str();
    case CURLE_COULDNT_CONNECT:
      return "yhteys estetty: palvelin ei ota yhteyttä vastaan"_cp.str();
    case CURLE_OPERATION_TIMEDOUT:
      // With no aikaraja= on the board, a transfer that had moved bytes is said to have stopped
      // with a limit of 60 s, and one that had not is said to have gone unanswered with 30 s.
      if (o.stalled)
        return "siirto pysähtyi: palvelin ei lähetä mitään (aikaraja "_cp.str() + std::to_string(stallSeconds(board)) +
               " s)";
      return "palvelin ei vastaa (aikaraja "_cp.str() + std::to_string(connectSeconds(board)) + " s)";
    case CURLE_LOGIN_DENIED:
      return "palvelin ei hyväksynyt tunnusta tai salasanaa"_cp.str();
    case CURLE_REMOTE_ACCESS_DENIED:
      return "palvelin ei anna lupaa tiedostoon (tunnus tai oikeudet)"_cp.str();
    case CURLE_PEER_FAILED_VERIFICATION:
      if (o.sftp) return "palvelimen SSH-avain on tuntematon tai muuttunut: yhteyttä ei avata"_cp.str();
      return "palvelimen varmenne ei ole luotettu: yhteyttä ei avata"_cp.str();
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return "palvelimen avain ei vastaa valintaa pin=: yhteyttä ei avata"_cp.str();
    case CURLE_SSL_CACERT_BADFILE:
      return "luotettujen varmenteiden tiedostoa ei voi lukea: yhteyttä ei avata"_cp.str();
    case CURLE_SSL_CONNECT_ERROR:
      return "salattua yhteyttä ei saatu muodostettua"_cp.str();
    case CURLE_USE_SSL_FAILED:
      return "palvelin ei tue salattua yhteyttä (AUTH TLS); salaamaton vain valinnalla tls=ei"_cp.str();
    case CURLE_SSH:
      return "SSH-yhteys epäonnistui (tunnus, avain tai palvelimen avain)"_cp.str();
    case CURLE_WRITE_ERROR:
      if (o.writeErrno == ENOSPC || o.writeErrno == EDQUOT || o.writeErrno == EFBIG)
        return "levy on täynnä: pakettia ei voi tallentaa"_cp.str();
      return "pakettia ei voi kirjoittaa levylle"_cp.str();
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return "palvelin katkaisi siirron"_cp.str();
    // sendFinished also sets this code itself, for an HTTP status outside 200-299 other than 401
    // and 403, such as 500.
    case CURLE_UPLOAD_FAILED:
      return "palvelin ei ottanut vastauspakettia vastaan"_cp.str();
    case CURLE_ABORTED_BY_CALLBACK:
      return "siirto keskeytettiin"_cp.str();
    case CURLE_READ_ERROR:
      return "vastauspakettia ei voi lukea"_cp.str();
    default:
      break;
  }
  // An empty detail falls back to libcurl's generic text for the code, so the line still gives a
  // reason.
  return "siirto epäonnistui: "_cp.str() + printableText(o.detail.empty() ? curl_easy_strerror(o.code) : o.detail);
}

}  // namespace kvl
