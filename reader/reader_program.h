// The reader after its start-up: menu and reading loop until Esc.
#pragma once

namespace kvl {

struct Config;
class Screen;

// Runs on `screen` from the title screen to the restored terminal; the
// exit status (0).
int runReader(Screen& screen, const Config& config);

}  // namespace kvl
