// The device behind the screen model: presents it and delivers keys.
#pragma once

namespace kvl {

class Screen;

class Terminal {
 public:
  virtual ~Terminal();
  // Takes over the terminal (the 80 x 25 text mode).
  virtual void start() = 0;
  // Gives the terminal back as it was at start.
  virtual void stop() = 0;
  // Shows the model; called before every key read.
  virtual void present(const Screen& screen) = 0;
  // The next key, whole: a character code 1-255 or an extended key
  // (ExtendedKeyBase + scan code); WindowChanged when the window has changed
  // size since the last read.
  static constexpr int WindowChanged = -2;
  virtual int readKey() = 0;
  // The window's size in character cells.
  virtual void windowSize(int& rows, int& columns) const = 0;
  // True once after each change of the window's size that readKey has
  // not reported; for the waits that do not read the key.
  virtual bool takeWindowChange() = 0;
  // True when a key can be read at once; the key stays waiting.
  virtual bool keyWaiting() = 0;
  // Frequency in hertz, duration in tenths of a second; returns when done.
  virtual void tone(unsigned frequency, unsigned tenths) = 0;
  // Around a child program that uses the terminal itself.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

}  // namespace kvl
