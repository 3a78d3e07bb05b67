// In-process imports: a fresh installation directory made current, packets
// written unpacked into its work directory, console output captured.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/message_entry.h"
#include "importer/import.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

namespace kvl::test {

// Runs `body` with standard output going to a file; returns what it wrote.
std::string captureOutput(const std::function<void()>& body);

// The work directory of the in-process imports, relative to the installation.
inline constexpr const char* WorkDir = "work";

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Empties the work directory, writes `files` into it and imports them.
  ImportResult import(const std::vector<QwkFile>& files, std::string* out = nullptr, const ImportOptions& options = {});
  ImportResult import(const QwkPacket& packet, std::string* out = nullptr) { return import(packet.files(), out); }

  std::string dir() const { return dir_; }
  std::string dataFile(const std::string& name) const;
  bool dataExists(const std::string& name) const;
  std::vector<MessageEntry> index(const std::string& id = "TESTBBS") const;
  // Every file of DATA/ with its bytes.
  std::vector<std::pair<std::string, std::string>> dataSnapshot() const;

 private:
  std::optional<CurrentInstallDir> installDir_;
  std::string dir_;  // installDir_'s
};

// A packet of `count` short messages in conference 0 (subjects "S0001"...).
QwkPacket smallPacket(int count, const std::string& packetTime = "03-17-1997,21:05:00");

// The stored lines of a message's text block in `msg` (a .MSG file's
// bytes): its two header lines, then `lineCount` body lines.
std::vector<std::string> storedLines(const std::string& msg, const MessageEntry& e);

}  // namespace kvl::test
