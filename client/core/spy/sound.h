// Trigger sounds: WAV files played through SDL2 audio. The audio subsystem runs only while a sound
// plays: it starts at the first sound and ends when the last one has ended, so an idle program has
// no sound thread and never touches the sound devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane::spy {

// Checks once, at start-up on the main thread before the trigger settings are read, that SDL's
// audio subsystem can start (it is started and ended again), and allows sounds to play; false
// when no audio driver can start (trigger sounds then stay silent). SDL_AUDIODRIVER chooses the
// driver ("disk" and "dummy" serve tests). SDL installs no signal handlers.
bool initSound();
// Sounds may no longer start; every SoundBank must be gone first.
void shutdownSound();

// The loaded sounds of the triggers. Loading needs no audio; playing needs initSound().
// load() runs while the settings are read; play() may come from any thread and returns at once:
// a thread of the bank starts the audio, waits for the sounds to end and ends the audio again.
class SoundBank {
 public:
  SoundBank();
  ~SoundBank();
  SoundBank(const SoundBank&) = delete;
  SoundBank& operator=(const SoundBank&) = delete;

  // Loads a WAV file that exists and is larger than 0 bytes. Returns its id (1, 2, ...) or 0
  // when there is nothing to play (missing, empty, not a WAV, unreadable).
  int load(const std::string& path);
  // Plays a loaded sound from its start (from the start again when it is still playing); other
  // sounds go on mixing. An id of 0, or no audio, plays nothing.
  void play(int id);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

} // namespace korvane::spy
