/*
 * Drives the boards' transfers from one thread through a libcurl multi handle. Each board is a
 * small state machine: advance starts its next transfer, the run loop lets libcurl move the data
 * through the callbacks, and finished judges the result, sets the next step and calls advance
 * again. A reply packet is moved away only after a confirmed send, and a download gets a packet's
 * name only after it is flushed and checked. The callbacks and libcurl hold pointers into the
 * Board objects, so these must stay at one address while transfers exist.
 */
#include "transfer/mail_run.h"

#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>

#include "common/bbs_id.h"
#include "common/packet_names.h"
#include "common/reply_store.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/stop_request.h"
#include "transfer/failure_text.h"
#include "transfer/packet_check.h"
#include "transfer/packet_files.h"
#include "transfer/status_view.h"

namespace kvl {

using namespace literals;

namespace {

// The steps run in this order. FetchLowerCase is entered only when the board has no file under the
// upper-case extension.
enum class Step { Send, Fetch, FetchLowerCase, Done };

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// What one board needs across its steps. libcurl is given the address of this object and of
// errorBuffer, so it must not move while easy is set.
struct Board {
  const BoardLine* line = nullptr;
  const std::string* password = nullptr;
  Step step = Step::Send;
  // Set by fail and not cleared again: one failed step makes the whole run exit with 1.
  bool failed = false;
  // True exactly while easy is attached to the multi handle; activeCount_ counts these boards.
  bool active = false;
  std::unique_ptr<CURL, EasyDeleter> easy;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // The file in hand: the download being written, or the packet being sent.
  FdHandle file;
  // Path of the unfinished download. While it is set, stopTransfer deletes that file, so it has to
  // be cleared as soon as the file is to be kept.
  std::string partial;
  int writeErrno = 0;
  curl_off_t done = 0, total = 0;
  std::chrono::steady_clock::time_point started;
  // Bytes moved either way, when they last moved, and silent: none moved
  // for the stall limit.
  curl_off_t moved = 0;
  std::chrono::steady_clock::time_point lastMoved;
  bool silent = false;
  // The packet being sent and the digest kvlvast left beside it.
  std::string repPath;
  // Size when the packet was opened; the send counts only if exactly this many bytes went out.
  curl_off_t repSize = 0;
  std::string digest;
  bool hasDigest = false;
};

std::string name(const Board& b) { return b.line->id; }

bool isHttp(const BoardLine& line) { return line.scheme == Scheme::Http || line.scheme == Scheme::Https; }

// Any return value other than the byte count given makes libcurl end the transfer with
// CURLE_WRITE_ERROR. errno is kept at once, since failureText later uses it to tell a full disk
// from other errors.
extern "C" size_t writeToFile(char* data, size_t size, size_t count, void* user) {
  auto* b = static_cast<Board*>(user);
  const size_t bytes = size * count;
  if (!writeAll(b->file.get(), std::string_view(data, bytes))) {
    b->writeErrno = errno;
    return 0;  // libcurl ends the transfer with a write error
  }
  return bytes;
}

extern "C" size_t readFromFile(char* buffer, size_t size, size_t count, void* user) {
  auto* b = static_cast<Board*>(user);
  for (;;) {
    const ssize_t n = ::read(b->file.get(), buffer, size * count);
    // Zero is the end of the file and tells libcurl that the upload has no more data.
    if (n >= 0) return static_cast<size_t>(n);
    // A read interrupted by a signal is tried again, unless that signal asked the program to stop.
    if (errno != EINTR || stopRequested()) return CURL_READFUNC_ABORT;
  }
}

// libcurl's own low-speed check averages over a window of several seconds,
// so bytes that came just before a stall hold it off that much longer than
// the board's limit: a transfer whose bytes have stopped moving for the
// limit is ended here.
extern "C" int progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  auto* b = static_cast<Board*>(user);
  if (b->step == Step::Send) {
    b->done = ulNow;
    b->total = ulTotal;
  } else {
    b->done = dlNow;
    b->total = dlTotal;
  }
  // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
  if (stopRequested()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (dlNow + ulNow != b->moved) {
    b->moved = dlNow + ulNow;
    b->lastMoved = now;
  }
  // Counts only after the first byte; until then the limits set in setupTransfer apply. With a
  // limit of 60 s and the last byte at 12 s, the first call at 72 s or later ends the transfer.
  // The silent flag lets outcomeOf tell this from a stop by the user.
  if (b->moved > 0 && now - b->lastMoved >= std::chrono::seconds(stallSeconds(*b->line))) {
    b->silent = true;
    return 1;
  }
  return 0;
}

// Owns the multi handle and all the boards of one run. Everything happens on the calling thread,
// so the state needs no locks.
class MailRun {
 public:
  MailRun(const std::vector<BoardLine>& lines, const std::vector<const std::string*>& passwords,
          const MailRunSettings& settings)
      : settings_(settings), view_(settings.liveStatus) {
    // The vector gets its full size here and is not resized later, because libcurl will hold
    // pointers to its elements.
    boards_.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      boards_[i].line = &lines[i];
      boards_[i].password = i < passwords.size() ? passwords[i] : nullptr;
    }
    multi_ = curl_multi_init();
    // A header name with nothing after the colon makes libcurl leave out its own Expect header.
    // libcurl does not copy the list, so it has to outlive the transfers.
    noExpect_ = curl_slist_append(nullptr, "Expect:");
  }
  ~MailRun() {
    // Easy handles leave the multi handle before it is cleaned up, and the header list they may
    // use is freed last.
    for (Board& b : boards_) stopTransfer(b);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    curl_slist_free_all(noExpect_);
  }

  int run();

 private:
  void startWaiting();
  // Starts the board's next step that needs a transfer; Done when none is left.
  void advance(Board& b);
  bool beginSend(Board& b);
  bool beginFetch(Board& b);
  bool beginTransfer(Board& b, const std::string& remoteName);
  void finished(Board& b, CURLcode code);
  void sendFinished(Board& b, CURLcode code);
  void fetchFinished(Board& b, CURLcode code);
  void settleReplyStore(Board& b);
  void stopTransfer(Board& b);
  void fail(Board& b, const std::string& text);
  void report(Board& b, const std::string& text);
  TransferOutcome outcomeOf(Board& b, CURLcode code);
  void refreshView();

  // A reference to the caller's settings, which must outlive this object.
  const MailRunSettings& settings_;
  std::vector<Board> boards_;
  CURLM* multi_ = nullptr;
  curl_slist* noExpect_ = nullptr;
  int activeCount_ = 0;
  std::size_t nextBoard_ = 0;
  StatusView view_;
};

void MailRun::report(Board& b, const std::string& text) { view_.finishedLine(name(b) + ": " + text); }

// Does not change the step: the caller decides whether the board is finished.
void MailRun::fail(Board& b, const std::string& text) {
  b.failed = true;
  report(b, "virhe: "_cp.str() + text);
}

// Can be called in any state and more than once, since each part is reset as it is released. The
// handle leaves the multi handle before it is freed.
void MailRun::stopTransfer(Board& b) {
  if (b.active) {
    curl_multi_remove_handle(multi_, b.easy.get());
    b.active = false;
    --activeCount_;
  }
  b.easy.reset();
  b.file.reset();
  // A download that did not finish is never left to look like a packet.
  if (!b.partial.empty()) {
    ::unlink(b.partial.c_str());
    b.partial.clear();
  }
}

// Makes a fresh handle with the settings that sending and fetching share. The caller adds its own
// options, and advance attaches the handle to the multi handle.
bool MailRun::beginTransfer(Board& b, const std::string& remoteName) {
  b.easy.reset(curl_easy_init());
  CURL* e = b.easy.get();
  // A copy, because the password differs from board to board.
  Credentials who = settings_.credentials;
  who.password = b.password;
  if (e == nullptr || !setupTransfer(e, *b.line, who, b.line->url + remoteName)) {
    fail(b, "siirtoa ei voi valmistella (libcurl)"_cp.str());
    return false;
  }
  b.errorBuffer[0] = '\0';
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, b.errorBuffer);
  curl_easy_setopt(e, CURLOPT_PRIVATE, &b);
  // libcurl calls the progress callback only when this is 0, and both the stall check and a quick
  // stop depend on that callback.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &b);
  b.done = b.total = 0;
  b.writeErrno = 0;
  b.started = b.lastMoved = std::chrono::steady_clock::now();
  b.moved = 0;
  b.silent = false;
  return true;
}

// False has two meanings: with failed set, something went wrong; otherwise there is no packet to
// send.
bool MailRun::beginSend(Board& b) {
  b.repPath = settings_.replyPacketDir + b.line->id + ".REP";
  b.file.reset(::open(b.repPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!b.file) {
    if (errno != ENOENT) fail(b, "vastauspakettia "_cp.str() + printableText(b.repPath) + " ei voi lukea"_cp.str());
    return false;
  }
  struct stat st{};
  // A directory can be opened for reading too, so the type is checked before anything is sent.
  if (::fstat(b.file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    b.file.reset();
    fail(b, "vastauspakettia "_cp.str() + printableText(b.repPath) + " ei voi lukea"_cp.str());
    return false;
  }
  b.repSize = st.st_size;
  std::string sum;
  // Read before the transfer begins, so that settleReplyStore can notice replies that change while
  // the packet is under way.
  b.hasDigest = readWholeFile(settings_.replyPacketDir + b.line->id + ReplyDigestExtension, sum);
  while (!sum.empty() && (sum.back() == '\n' || sum.back() == '\r')) sum.pop_back();
  b.digest = sum;
  if (!beginTransfer(b, b.line->repName)) return false;
  CURL* e = b.easy.get();
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(b.repSize));
  curl_easy_setopt(e, CURLOPT_READFUNCTION, readFromFile);
  curl_easy_setopt(e, CURLOPT_READDATA, &b);
  // The whole packet goes at once: no wait for a "100 Continue" first.
  if (isHttp(*b.line)) curl_easy_setopt(e, CURLOPT_HTTPHEADER, noExpect_);
  return true;
}

bool MailRun::beginFetch(Board& b) {
  const std::string& dir = settings_.packetDir;
  // The clean-up and the check for a free name are done once, before the first of the two fetch
  // attempts.
  if (b.step == Step::Fetch) {
    // Left by a run that was killed: never a packet, so it goes.
    ::unlink(partialPacketPath(dir, b.line->id).c_str());
    if (freePacketName(dir, b.line->id).empty()) {
      fail(b, "pakettihakemistossa odottaa jo 11 pakettia ("_cp.str() + b.line->id + ".QWK ja " + b.line->id +
                  ".QW0-QW9): uutta ei noudeta ennen kuin ne on avattu (kvlavaa)"_cp.str());
      return false;
    }
  }
  b.partial = partialPacketPath(dir, b.line->id);
  b.file.reset(::open(b.partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!b.file) {
    // Saved before other calls can change errno.
    const int err = errno;
    b.partial.clear();
    TransferOutcome o;
    o.code = CURLE_WRITE_ERROR;
    o.writeErrno = err;
    fail(b, failureText(o, *b.line));
    return false;
  }
  // Only the extension changes between the attempts: for the id KVL, first KVL.QWK and then
  // KVL.qwk.
  const std::string remote = b.step == Step::Fetch ? b.line->id + ".QWK" : b.line->id + ".qwk";
  if (!beginTransfer(b, remote)) {
    stopTransfer(b);
    return false;
  }
  CURL* e = b.easy.get();
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &b);
  return true;
}

// Walks through the steps until a transfer is running or the board is done. A board with send off
// goes from Send to Fetch within one call and starts its download.
void MailRun::advance(Board& b) {
  for (;;) {
    // After a stop nothing new begins; what was done stays done.
    if (stopRequested()) b.step = Step::Done;
    bool started = false;
    switch (b.step) {
      case Step::Send:
        if (b.line->send) {
          started = beginSend(b);
          // A failed send ends the board without a fetch; having nothing to send goes on to the
          // fetch.
          if (!started && b.failed) {
            b.step = Step::Done;
            break;
          }
          if (!started) report(b, "ei lähetettävää"_cp.str());
        }
        if (!started) b.step = Step::Fetch;
        break;
      case Step::Fetch:
      case Step::FetchLowerCase:
        if (b.line->fetch) started = beginFetch(b);
        if (!started) b.step = Step::Done;
        break;
      case Step::Done:
        return;
    }
    if (started) {
      if (curl_multi_add_handle(multi_, b.easy.get()) != CURLM_OK) {
        // The board is not active yet, so this only frees the handle and file and deletes an empty
        // download.
        stopTransfer(b);
        fail(b, "siirtoa ei voi aloittaa (libcurl)"_cp.str());
        b.step = Step::Done;
        return;
      }
      b.active = true;
      ++activeCount_;
      return;
    }
    if (b.step == Step::Done) return;
  }
}

void MailRun::startWaiting() {
  while (activeCount_ < MaxTransfersAtOnce && nextBoard_ < boards_.size() && !stopRequested()) advance(boards_[nextBoard_++]);
}

// Must be called while easy still exists, because the response code is read from it.
TransferOutcome MailRun::outcomeOf(Board& b, CURLcode code) {
  TransferOutcome o;
  // Ended for its silence: the time limit ran out, as in libcurl's own check.
  o.code = b.silent && code == CURLE_ABORTED_BY_CALLBACK ? CURLE_OPERATION_TIMEDOUT : code;
  o.writeErrno = b.writeErrno;
  o.sftp = b.line->scheme == Scheme::Sftp;
  o.detail = b.errorBuffer;
  o.stalled = b.done > 0;
  curl_easy_getinfo(b.easy.get(), CURLINFO_RESPONSE_CODE, &o.response);
  return o;
}

// The board leaves the multi handle and the count first, so a stopTransfer in the handlers below
// does not lower the count twice. The handle itself is freed only after them, as they read its
// byte counts. A step other than Done then starts the next transfer.
void MailRun::finished(Board& b, CURLcode code) {
  curl_multi_remove_handle(multi_, b.easy.get());
  b.active = false;
  --activeCount_;
  if (b.step == Step::Send) sendFinished(b, code);
  else fetchFinished(b, code);
  b.easy.reset();
  if (b.step != Step::Done) advance(b);
}

void MailRun::sendFinished(Board& b, CURLcode code) {
  TransferOutcome o = outcomeOf(b, code);
  curl_off_t sent = 0;
  curl_easy_getinfo(b.easy.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
  b.file.reset();
  // CURLOPT_FAILONERROR is off, so libcurl reports CURLE_OK even for a 404 or 500 and the status
  // has to be checked here.
  const bool httpOk = !isHttp(*b.line) || (o.response >= 200 && o.response <= 299);
  if (code != CURLE_OK || !httpOk || sent != b.repSize) {
    // Only a transfer the board confirmed counts: the packet and the
    // replies stay as they were, and the fetch waits for the next run.
    if (code == CURLE_OK && (o.response == 401 || o.response == 403)) o.code = CURLE_LOGIN_DENIED;
    else if (code == CURLE_OK && !httpOk) o.code = CURLE_UPLOAD_FAILED;
    else if (code == CURLE_OK) o.code = CURLE_PARTIAL_FILE;
    fail(b, failureText(o, *b.line) + "; vastauspaketti jää lähettämättä"_cp.str());
    b.step = Step::Done;
    return;
  }
  // The move keeps the next run from sending the same packet again. An empty result means that it
  // failed, and the user is told to move the file.
  const std::string moved = moveSentPacket(b.repPath, std::time(nullptr));
  if (moved.empty()) {
    fail(b, "lähetetty, mutta "_cp.str() + printableText(b.repPath) + " ei siirry hakemistoon "_cp.str() +
                SentPacketDir + ": siirrä se itse, ettei sitä lähetetä uudelleen"_cp.str());
    b.step = Step::Done;
    return;
  }
  report(b, "lähetetty "_cp.str() + printableText(b.line->repName) + " (" + std::to_string(b.repSize) +
                " tavua), tallessa "_cp.str() + printableText(moved));
  settleReplyStore(b);
  b.step = Step::Fetch;
}

// Deletes the stored replies only when their digest still equals the one read with the packet. In
// every other case they stay, so nothing written after packing is lost.
void MailRun::settleReplyStore(Board& b) {
  const std::string id = b.line->id;
  const std::string sumPath = settings_.replyPacketDir + id + ReplyDigestExtension;
  if (!b.hasDigest) {
    report(b, "vastauspaketilla ei ole tarkistetta (tehty muulla kuin kvlvastilla?): vastaukset jätetään REPLY/-"
              "hakemistoon; lukija kysyy, onko paketti lähetetty"_cp.str());
    return;
  }
  FileLock lock;
  // Taken before the digest is computed, so that the comparison and the removal happen under the
  // same lock.
  if (!lock.tryAcquire(boardLockPath(id))) {
    report(b, "BBS on toisen ohjelman käytössä: vastaukset jätetään REPLY/-hakemistoon; lukija kysyy, onko "
              "paketti lähetetty"_cp.str());
    // This digest belongs to the packet just sent. Left here, beginSend could read it as the
    // digest of a later packet.
    removeFile(sumPath);
    return;
  }
  if (replyStoreDigest(id) != b.digest) {
    report(b, "vastauksia on kirjoitettu tai muutettu pakkaamisen jälkeen: ne jätetään REPLY/-hakemistoon"_cp.str());
    removeFile(sumPath);
    return;
  }
  removeReplyStore(id);
  removeFile(sumPath);
}

void MailRun::fetchFinished(Board& b, CURLcode code) {
  TransferOutcome o = outcomeOf(b, code);
  const bool lower = b.step == Step::FetchLowerCase;
  const bool http = isHttp(*b.line);
  // FTP and SFTP report a missing file as an error code, HTTP as a status. A 204 is a plain "no
  // mail" and does not lead to the lower-case attempt.
  const bool notThere =
      code == CURLE_REMOTE_FILE_NOT_FOUND || (http && code == CURLE_OK && (o.response == 404 || o.response == 410));
  if (notThere || (http && code == CURLE_OK && o.response == 204)) {
    stopTransfer(b);
    if (notThere && !lower) {
      // finished sees a step other than Done and calls advance, which starts the second attempt.
      b.step = Step::FetchLowerCase;
      return;
    }
    report(b, "ei uutta postia"_cp.str());
    b.step = Step::Done;
    return;
  }
  const bool httpOk = !http || (o.response >= 200 && o.response <= 299);
  if (code != CURLE_OK || (http && (o.response == 401 || o.response == 403))) {
    if (code == CURLE_OK) o.code = CURLE_LOGIN_DENIED;
    stopTransfer(b);
    fail(b, failureText(o, *b.line));
    b.step = Step::Done;
    return;
  }
  // The whole body is here: on the disk before it gets a packet's name.
  if (!flushToDisk(b.file.get()) || !b.file.close()) {
    o.code = CURLE_WRITE_ERROR;
    o.writeErrno = errno;
    stopTransfer(b);
    fail(b, failureText(o, *b.line));
    b.step = Step::Done;
    return;
  }
  b.step = Step::Done;
  // Reached with a complete body that is either an HTTP error page, such as for a 500, or not a
  // QWK packet.
  if (!httpOk || !isQwkPacketFile(b.partial)) {
    // The board may have moved its pointers already: keep what came.
    const std::string kept = rejectedBodyPath(settings_.packetDir, b.line->id);
    std::string where = b.partial;
    if (::rename(b.partial.c_str(), kept.c_str()) == 0) where = kept;
    // Cleared so that stopTransfer, which the destructor calls too, does not delete the file that
    // is kept.
    b.partial.clear();
    std::string why = httpOk ? "palvelin lähetti paketin sijaan muuta (ei QWK-pakettia)"_cp.str()
                             : "palvelin vastasi virheellä (HTTP "_cp.str() + std::to_string(o.response) + ")";
    fail(b, why + "; vastaus on tallessa tiedostossa "_cp.str() + printableText(where));
    return;
  }
  const std::string placed = placeFetchedPacket(settings_.packetDir, b.line->id, b.partial);
  if (placed.empty()) {
    fail(b, "noudettu paketti jää tiedostoon "_cp.str() + printableText(b.partial) +
                ": sille ei saa nimeä pakettihakemistossa"_cp.str());
    b.partial.clear();
    return;
  }
  b.partial.clear();
  curl_off_t got = 0;
  curl_easy_getinfo(b.easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &got);
  report(b, "noudettu "_cp.str() + printableText(placed) + " (" + std::to_string(got) + " tavua)");
}

void MailRun::refreshView() {
  if (!view_.live()) return;
  std::vector<std::string> lines;
  const auto now = std::chrono::steady_clock::now();
  for (const Board& b : boards_) {
    if (!b.active) continue;
    const double seconds = std::chrono::duration<double>(now - b.started).count();
    const std::string what = b.step == Step::Send ? "lähettää "_cp.str() + b.line->repName
                                                  : "noutaa "_cp.str() + b.line->id + ".QWK";
    lines.push_back(progressLine(name(b), what, b.done, b.total, seconds));
  }
  view_.show(lines);
}

int MailRun::run() {
  if (multi_ == nullptr) return 1;
  startWaiting();
  // One second back, so the first pass of the loop draws the view without waiting for the 200 ms
  // to pass.
  auto lastDraw = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  while (activeCount_ > 0) {
    if (stopRequested()) break;
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    bool changed = false;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      changed = true;
      if (msg->msg != CURLMSG_DONE) continue;
      Board* b = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&b));
      // Copied before finished is called: the message is no longer valid once its handle is
      // removed from the multi handle.
      const CURLcode result = msg->data.result;
      if (b != nullptr) finished(*b, result);
    }
    // Fills the places freed by boards that have just finished.
    startWaiting();
    if (activeCount_ == 0) break;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw >= std::chrono::milliseconds(200)) {
      refreshView();
      lastDraw = now;
    }
    // A transfer that has just been added is started at once, not after a
    // wait, and so is one for which libcurl wants to be called again.
    // While libcurl has no socket to wait on (an FTP data connection about
    // to be opened) it has to be called again soon, not after the usual wait.
    long wanted = -1;
    curl_multi_timeout(multi_, &wanted);
    fd_set r, w, x;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_ZERO(&x);
    int maxFd = -1;
    curl_multi_fdset(multi_, &r, &w, &x, &maxFd);
    // A suggestion of 40 ms is used as it is, while 500 ms or no suggestion (-1) gives 100 ms, so
    // stop requests and the view are looked at often enough. With no socket the wait is 1 ms.
    const long wait = maxFd < 0 ? 1 : (wanted >= 0 && wanted < 100 ? wanted : 100);
    if (!changed && wanted != 0) curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr);
  }
  if (stopRequested()) {
    for (Board& b : boards_) {
      if (!b.active) continue;
      // Stopped before it is reported: this deletes the partial download, as the line below tells
      // the user.
      stopTransfer(b);
      fail(b, "siirto keskeytettiin; mitään ei jäänyt kesken levylle"_cp.str());
    }
    view_.show({});
    return stopExitStatus();
  }
  view_.show({});
  for (const Board& b : boards_)
    if (b.failed) return 1;
  return 0;
}

}  // namespace

int runMail(const std::vector<BoardLine>& boards, const std::vector<const std::string*>& passwords,
            const MailRunSettings& settings) {
  MailRun run(boards, passwords, settings);
  return run.run();
}

}  // namespace kvl
