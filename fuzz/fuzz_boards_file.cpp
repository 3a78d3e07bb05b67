// YHTEYDET.TXT: any bytes give boards that name only files of their own
// identifier and a folder URL without a password, and a line per bad line.
#include <curl/curl.h>

#include <string>

#include "common/bbs_id.h"
#include "fuzz/fuzz_support.h"
#include "transfer/boards_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kvl::BoardsFile file = kvl::parseBoardsFile(bytes);
  for (const kvl::BoardLine& b : file.boards) {
    KVL_FUZZ_CHECK(kvl::isValidBbsId(b.id));
    KVL_FUZZ_CHECK(b.lineNumber >= 1);
    KVL_FUZZ_CHECK(!b.url.empty() && b.url.back() == '/');
    KVL_FUZZ_CHECK(b.fetch || b.send);
    KVL_FUZZ_CHECK(!b.repName.empty() && b.repName.find('/') == std::string::npos);
    KVL_FUZZ_CHECK(b.pin.empty() || !(b.plainFtp || b.scheme == kvl::Scheme::Http));
    CURLU* u = curl_url();
    KVL_FUZZ_CHECK(curl_url_set(u, CURLUPART_URL, b.url.c_str(), 0) == CURLUE_OK);
    char* password = nullptr;
    KVL_FUZZ_CHECK(curl_url_get(u, CURLUPART_PASSWORD, &password, 0) != CURLUE_OK || password == nullptr);
    curl_free(password);
    curl_url_cleanup(u);
  }
  for (const std::string& e : file.errors) KVL_FUZZ_CHECK(e.rfind("YHTEYDET.TXT rivi ", 0) == 0);
  return 0;
}
