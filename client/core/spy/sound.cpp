// Trigger sounds: each WAV is converted at load time to the one output format. While sounds play,
// an output thread of the bank holds SDL's audio subsystem and device open, and a callback mixes
// the sounds that are playing; when the last one ends, the thread closes both and ends.
#include "spy/sound.h"

#include "platform/thread_start.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace korvane::spy {
namespace {

// The output format every sound is converted to.
constexpr int kOutputRate = 44100;
constexpr SDL_AudioFormat kOutputFormat = AUDIO_S16SYS;
constexpr Uint8 kOutputChannels = 2;
// Frames per callback: about 23 ms at 44.1 kHz, short enough that a sound starts promptly.
constexpr Uint16 kOutputFrames = 1024;

std::atomic<bool> g_soundAllowed{false};

struct Sound {
  std::vector<Uint8> samples; // in the output format
  std::size_t position = 0;   // next byte to play
  bool playing = false;
};

} // namespace

struct SoundBank::State {
  std::mutex mutex; // guards everything below; the mixing callback takes it too
  std::condition_variable changed;
  std::vector<Sound> sounds;
  bool outputRunning = false; // the output thread exists and has not yet decided to end
  bool outputFailed = false;  // audio could not start: sounds stay silent for the bank's life
  bool closing = false;       // the bank is being destroyed
  // An SDL thread: SDL frees what it keeps per thread (its error text) when one of its own ends.
  SDL_Thread* output = nullptr;

  bool anyPlaying() const {
    return std::any_of(sounds.begin(), sounds.end(), [](const Sound& s) { return s.playing; });
  }

  void silenceAll() {
    for (Sound& sound : sounds) sound.playing = false;
  }

  static void mix(void* user, Uint8* stream, int length) {
    // SDL's audio thread is prepared at its first callback, as the program's own threads are.
    thread_local const bool started = (platform::threadStarted(), true);
    (void)started;
    auto* state = static_cast<State*>(user);
    std::memset(stream, 0, static_cast<std::size_t>(length));
    std::lock_guard lock(state->mutex);
    for (Sound& sound : state->sounds) {
      if (!sound.playing) continue;
      const std::size_t left = sound.samples.size() - sound.position;
      const std::size_t bytes = std::min(left, static_cast<std::size_t>(length));
      SDL_MixAudioFormat(stream, sound.samples.data() + sound.position, kOutputFormat, static_cast<Uint32>(bytes),
                         SDL_MIX_MAXVOLUME);
      sound.position += bytes;
      if (sound.position >= sound.samples.size()) sound.playing = false;
    }
    if (!state->anyPlaying()) state->changed.notify_all();
  }

  static int outputMain(void* state) {
    static_cast<State*>(state)->runOutput();
    return 0;
  }

  // The output thread: audio open while something plays, closed again between. A sound started
  // while the audio was being closed opens it once more.
  void runOutput() {
    platform::threadStarted();
    for (;;) {
      if (!playUntilSilent()) {
        std::lock_guard lock(mutex);
        outputFailed = true;
        silenceAll();
        outputRunning = false;
        return;
      }
      std::lock_guard lock(mutex);
      if (!anyPlaying() || closing) {
        silenceAll();
        outputRunning = false;
        return;
      }
    }
  }

  // Starts the audio, plays until nothing plays (or the bank closes) and ends the audio again.
  // False when the audio could not start.
  bool playUntilSilent() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = kOutputFormat;
    wanted.channels = kOutputChannels;
    wanted.samples = kOutputFrames;
    wanted.callback = &State::mix;
    wanted.userdata = this;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(device, 0);
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return !anyPlaying() || closing; });
    }
    // Plays what the last callback mixed, then stops SDL's audio thread.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
  }
};

bool initSound() {
  // Without it the audio subsystem would install SDL's own SIGINT and SIGTERM handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_soundAllowed = true;
  return true;
}

void shutdownSound() { g_soundAllowed = false; }

SoundBank::SoundBank() : m_state(std::make_unique<State>()) {}

SoundBank::~SoundBank() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->closing = true;
    m_state->changed.notify_all();
  }
  if (m_state->output) SDL_WaitThread(m_state->output, nullptr);
}

int SoundBank::load(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
  SDL_AudioSpec source{}; // the WAV's own format
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &source, &data, &length)) return 0;

  SDL_AudioCVT convert;
  const int built = SDL_BuildAudioCVT(&convert, source.format, source.channels, source.freq, kOutputFormat,
                                      kOutputChannels, kOutputRate);
  Sound sound;
  if (built >= 0) {
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(convert.len_mult, 1)));
    std::memcpy(buffer.data(), data, length);
    convert.buf = buffer.data();
    convert.len = static_cast<int>(length);
    if (built == 0 || SDL_ConvertAudio(&convert) == 0) {
      buffer.resize(built == 0 ? length : static_cast<std::size_t>(convert.len_cvt));
      sound.samples = std::move(buffer);
    }
  }
  SDL_FreeWAV(data);
  if (sound.samples.empty()) return 0;

  std::lock_guard lock(m_state->mutex);
  m_state->sounds.push_back(std::move(sound));
  return static_cast<int>(m_state->sounds.size());
}

void SoundBank::play(int id) {
  State& state = *m_state;
  std::lock_guard lock(state.mutex);
  if (id <= 0 || static_cast<std::size_t>(id) > state.sounds.size() || !g_soundAllowed || state.outputFailed ||
      state.closing) {
    return;
  }
  Sound& sound = state.sounds[static_cast<std::size_t>(id - 1)];
  sound.position = 0;
  sound.playing = true;
  if (state.outputRunning) return;
  // The previous output thread has decided to end; it no longer needs the lock.
  if (state.output) SDL_WaitThread(state.output, nullptr);
  state.output = SDL_CreateThread(&State::outputMain, "KorvaneSound", &state);
  if (state.output) {
    state.outputRunning = true;
  } else {
    sound.playing = false;
  }
}

} // namespace korvane::spy
