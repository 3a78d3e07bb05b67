// CONTROL.DAT: the lines of a QWK control file the importer uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvl {

struct ControlFile {
  std::string bbsName;     // line 1, 35
  std::string sysopName;   // line 4 before its first comma, 25
  std::string bbsId;       // line 5 after its first comma, 8
  std::string packetTime;  // line 6, 19
  std::string userName;    // line 7, 25
  std::int32_t messageCount = 0;  // line 10, held to the 32-bit range
  struct Conference {
    long number = 0;
    std::string name;  // 26
  };
  std::vector<Conference> conferences;  // as listed, ending early at the end of the file
  // The three file names after the conferences, when their read succeeded.
  std::optional<std::string> welcomeFile, newsFile, goodbyeFile;
};

// Reads the control file; false when it cannot be opened.
bool readControlFile(const std::string& path, ControlFile& control);

}  // namespace kvl
