/*
 * Decides which files of a directory count as packets, in what order they are imported and which
 * name a new packet can take. Stems and extensions are compared in upper case, so the spelling on
 * disk does not matter, yet packetsInImportOrder returns the names as it found them.
 */
#include "packet_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "platform/dir_search.h"
#include "platform/paths.h"

namespace kvl {

namespace {
// "", or the upper-case extension after the last dot.
std::string extensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : upperAscii(name.substr(dot + 1));
}

// Without a dot, rfind gives npos and substr keeps the whole name.
std::string stemOf(std::string_view name) { return upperAscii(name.substr(0, name.rfind('.'))); }

long long modificationTime(const std::string& path) {
  struct stat st{};
  // A file that cannot be examined counts as the oldest.
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}
}  // namespace

bool isPacketName(std::string_view name) {
  const std::string ext = extensionOf(name);
  if (ext.size() != 3 || ext[0] != 'Q' || ext[1] != 'W') return false;
  // The dot must not come first: ".QWK" has no stem and is refused.
  return name.rfind('.') > 0 && (ext[2] == 'K' || (ext[2] >= '0' && ext[2] <= '9'));
}

std::vector<std::string> packetsInImportOrder(const std::string& dir) {
  struct Found {
    std::string stem;
    bool waiting;  // .QW0 ... .QW9
    long long mtime;
    std::string name;
  };
  std::vector<Found> found;
  for (std::string& name : findFiles(dir, "*.qw?")) {
    if (!isPacketName(name)) continue;
    const bool waiting = extensionOf(name) != "QWK";
    // The braces evaluate from left to right, so name is moved only after the stem and time are
    // taken from it. dir is joined as it stands and must bring its own separator.
    found.push_back({stemOf(name), waiting, waiting ? modificationTime(dir + name) : 0, std::move(name)});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // false sorts before true, so A.QWK comes before A.QW0 and A.QW3, and those two go by age,
    // then by name.
    return std::tie(a.stem, a.waiting, a.mtime, a.name) < std::tie(b.stem, b.waiting, b.mtime, b.name);
  });
  std::vector<std::string> out;
  out.reserve(found.size());
  for (Found& f : found) out.push_back(std::move(f.name));
  return out;
}

std::string freePacketName(const std::string& dir, std::string_view bbsId) {
  const std::string id = upperAscii(bbsId);
  const std::vector<std::string> taken = findFiles(dir, id + ".QW?");
  auto isTaken = [&](const std::string& name) {
    return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return upperAscii(t) == name; });
  };
  if (!isTaken(id + ".QWK")) return id + ".QWK";
  for (int i = 0; i < WaitingPacketSlots; ++i) {
    const std::string name = id + ".QW" + std::to_string(i);
    if (!isTaken(name)) return name;
  }
  // An empty result means that .QWK and every waiting slot are taken.
  return {};
}

}  // namespace kvl
