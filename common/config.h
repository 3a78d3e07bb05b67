// KUVELO.INI: positional settings, read by each program as far as it needs.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

inline constexpr const char* ConfigFileName = "KUVELO.INI";

// Directory settings hold '/' where the file has '\'.
struct Config {
  std::string version;
  std::string packetDir;
  std::string replyPacketDir;
  std::string pkzipDir;
  std::string unpackPrefix;  // pkzipDir + "PKUNZIP "
  std::string packPrefix;    // pkzipDir + "PKZIP "
  std::string editorCommand;
  std::string saveDir;
  std::string workDir;
  bool deletePackets = false;
};

enum class ConfigResult { Ok, Missing, Damaged };

// Exit statuses for a configuration that cannot be read.
inline constexpr int ReaderConfigExit = 1;
inline constexpr int ConsoleConfigExit = 5;

// The reader: prints its two lines when the file is missing; never Damaged.
ConfigResult readReaderConfig(Config& config, const std::string& path = ConfigFileName);

// The importer: prints its banner on the way and the failure lines.
ConfigResult readImporterConfig(Config& config, const std::string& path = ConfigFileName);

// The reply packer: as the importer, printing `heading` after the banner.
ConfigResult readPackerConfig(Config& config, std::string_view heading,
                              const std::string& path = ConfigFileName);

// The mail run: packetDir (line 3) and replyPacketDir (line 4), printing
// the banner and `heading` on the way, as the packer does.
ConfigResult readTransferConfig(Config& config, std::string_view heading,
                                const std::string& path = ConfigFileName);

// The settings with their directories and PKZIP command prefixes turned
// from code page 437 into the locale's form, which the file system and
// PKZIP take; the rest as they are (the reader converts its editor
// command and save names where it uses them).
Config configOnFileSystem(const Config& config);

}  // namespace kvl
