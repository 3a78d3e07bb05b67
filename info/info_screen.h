// The information screen and the readme pager of the info viewer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kvl {

// Inner width of the information box.
inline constexpr int BoxWidth = 75;
inline constexpr const char* ReadmeFileName = "LUEMINUT.TXT";
// Readme lines shown between two prompts on a 25-row console; a page of
// another console is its rows less the prompt's two.
inline constexpr int ReadmePageLines = 23;
// The page for the console on standard output: ReadmePageLines when it is no
// terminal or one of fewer than 24 rows.
int readmePageLines();

// One line of the box: the text centred in BoxWidth columns, the odd
// space to its right; a longer text pushes the right border out.
std::string boxLine(std::string_view text);

// The whole framed screen, with the version and the D# line taken from
// the configuration file at `iniPath` (which need not exist).
std::string infoScreen(const std::string& iniPath);

using ConsoleWriter = std::function<void(std::string_view)>;
using KeyWaiter = std::function<int()>;

// Shows the readme from its third line on, with a prompt and a key wait
// before the first page and after every `pageLines` lines. A missing
// file shows nothing.
void pageReadme(const std::string& path, const ConsoleWriter& write, const KeyWaiter& waitKey,
                int pageLines = ReadmePageLines);

// The program's work on the console, from the installation directory.
void showInfo();

}  // namespace kvl
