/*
 * Builds the framed information screen as one string, then pages the readme after it. The screen
 * takes its version and D# line from the configuration file by line position, so the reads must
 * stay in file order. Output and key waits reach the pager as callbacks, which showInfo binds to
 * the console.
 */
#include "info_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "common/config.h"
#include "platform/stop_request.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/text_reader.h"

namespace kvl {

using namespace kvl::literals;

namespace {

constexpr std::string_view LineBreak = "\r\n";
constexpr std::size_t VersionMax = 59;
constexpr std::size_t SkipMax = 63;
constexpr std::size_t ReadmeLineMax = 79;

// boxLine takes a text's byte count as its width in columns, so what goes into the box is in code
// page 437, one byte a character.
const std::string_view kVertical = "║"_cp;
const std::string_view kHorizontal = "═"_cp;
const std::string_view kShade = "░"_cp;

std::string repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string topBorder() {
  return std::string(LineBreak) + std::string(LineBreak) + " " + std::string("╔"_cp) + repeat(kHorizontal, BoxWidth) +
         std::string("╗"_cp) + std::string(LineBreak);
}

std::string bottomBorder() {
  return " " + std::string("╚"_cp) + repeat(kHorizontal, BoxWidth) + std::string("╝"_cp) + std::string(kShade) +
         std::string(LineBreak);
}

// Starts two columns right of the box's left border and is one wider than its inside, so it ends
// under the shade that boxLine and bottomBorder put after the right border.
std::string shadowLine() {
  return "   " + repeat(kShade, BoxWidth + 1) + std::string(LineBreak) + std::string(LineBreak);
}

// The notice under the description and the seven lines below it.
constexpr auto kNoticeLine = "Linux-versio, vapaasti käytettävissä"_cp;
constexpr Cp437Text kNotice[7] = {
    "KUVELO tuo BBS:n QWK-postipaketit luettaviksi ja vastattaviksi"_cp,
    "ja pakkaa vastaukset REP-paketiksi lähetettäväksi BBS:lle."_cp,
    "KVLSIIRTO noutaa paketit ja lähettää vastaukset, KVLAVAA tuo paketit,"_cp,
    "KVLLUKU on lukija, KVLVAST pakkaa vastaukset, KVLCLEAN tiivistää."_cp,
    "Asetukset ovat tiedostossa KUVELO.INI, rivi kerrallaan."_cp,
    "Käyttöohjeet tulevat tämän ruudun jälkeen (LUEMINUT.TXT)."_cp,
    "Ohjelmaa käytetään omalla vastuulla; takuuta ei ole."_cp,
};

}  // namespace

std::string boxLine(std::string_view text) {
  const int length = static_cast<int>(text.size());
  // An 11-character text gets 32 blanks on each side; one of 22 gets 26 and, as 53 is odd, one
  // more on the right. For a text wider than the box, n is zero or negative and no blank is added.
  const int n = (BoxWidth - length) / 2;
  std::string out = " " + std::string(kVertical);
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
  // Versions and names come from KUVELO.INI: a control byte there is shown,
  // one column as the centring counts it, never acted on.
  out += printableText(text);
  if (BoxWidth - length > 2 * n) out += ' ';
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
  out += kVertical;
  out += kShade;
  out += LineBreak;
  return out;
}

std::string infoScreen(const std::string& iniPath) {
  TextReader ini;
  bool opened = ini.open(iniPath);
  std::string out = topBorder() + boxLine(" ") + boxLine("K U V E L O") + boxLine(" ");

  // The last line read: line 2, or line 1 when the file ends within it.
  std::string version;
  if (opened) {
    version = ini.readLine(VersionMax);
    if (ini.good()) version = ini.readLine(VersionMax);
    // A file that opens but cannot be read (a directory) counts as missing.
    if (ini.ioError()) opened = false;
  }
  out += boxLine(opened ? "Versio " + version : std::string("Versio 0.xx"));

  out += boxLine("Suomalainen QWK-lukija");
  out += boxLine(kNoticeLine);
  out += boxLine(" ");
  for (const auto& line : kNotice) out += boxLine(line);
  out += boxLine(" ");

  if (opened && ini.good()) {
    for (int line = 3; line <= 9; ++line) ini.readLine(SkipMax);
    if (ini.good()) {
      std::string text = "D# " + ini.readLine(SkipMax);
      if (ini.good()) {
        text += ' ';
        text += ini.readLine(SkipMax);
        out += boxLine(text);
      }
    }
  }
  ini.close();

  out += boxLine(" ");
  out += bottomBorder();
  out += shadowLine();
  return out;
}

int readmePageLines() {
  // Two rows are kept for the prompt: 25 rows give 23 lines, 24 give 22. A console that reports no
  // size has zero rows and falls back to the default too.
  struct winsize ws{};
  if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row < 24)
    return ReadmePageLines;
  return ws.ws_row - 2;
}

void pageReadme(const std::string& path, const ConsoleWriter& write, const KeyWaiter& waitKey, int pageLines) {
  TextReader in;
  if (!in.open(path)) return;
  // The first two lines are the file's own heading and are never shown.
  in.readLine(ReadmeLineMax);
  in.readLine(ReadmeLineMax);
  int row = 0;
  while (in.good()) {
    // Row 0 occurs only before the first page. After a prompt row restarts at 1 and grows with
    // each line, so with 23 lines a page it reaches 24 just when the page is full.
    if (row == 0 || row == pageLines + 1) {
      write("\r\n                    - Jatkuu, paina jotain näppäintä -"_cp);
      waitKey();
      // After a stop the rest is not paged.
      if (stopRequested()) return;
      write(LineBreak);
      row = 1;
    }
    std::string line = printableText(in.readLine(ReadmeLineMax));
    line += LineBreak;
    write(line);
    ++row;
  }
}

void showInfo() {
  console::write(infoScreen(ConfigFileName));
  pageReadme(
      ReadmeFileName, [](std::string_view text) { console::write(text); }, [] { return console::waitKey(); },
      readmePageLines());
}

}  // namespace kvl
