// Trigger sounds: each WAV is converted at load time to the one output format, and a callback
// mixes the sounds that are playing.
#include "spy/sound.h"

#include "platform/thread_start.h"

#include <SDL.h>

#include <algorithm>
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

struct Sound {
  std::vector<Uint8> samples; // in the output format
  std::size_t position = 0;   // next byte to play
  bool playing = false;
};

} // namespace

struct SoundBank::State {
  std::vector<Sound> sounds;
  std::mutex openMutex; // serialises the first play() of several threads
  SDL_AudioDeviceID device = 0;
  bool openFailed = false;

  static void mix(void* user, Uint8* stream, int length) {
    // SDL's audio thread is prepared at its first callback, as the program's own threads are.
    thread_local const bool started = (platform::threadStarted(), true);
    (void)started;
    auto* state = static_cast<State*>(user);
    std::memset(stream, 0, static_cast<std::size_t>(length));
    for (Sound& sound : state->sounds) {
      if (!sound.playing) continue;
      const std::size_t left = sound.samples.size() - sound.position;
      const std::size_t bytes = std::min(left, static_cast<std::size_t>(length));
      SDL_MixAudioFormat(stream, sound.samples.data() + sound.position, kOutputFormat, static_cast<Uint32>(bytes),
                         SDL_MIX_MAXVOLUME);
      sound.position += bytes;
      if (sound.position >= sound.samples.size()) sound.playing = false;
    }
  }

  // Opens the output device at the first sound played; false without audio.
  bool openDevice() {
    std::lock_guard lock(openMutex);
    if (device) return true;
    if (openFailed || SDL_WasInit(SDL_INIT_AUDIO) == 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = kOutputFormat;
    wanted.channels = kOutputChannels;
    wanted.samples = kOutputFrames;
    wanted.callback = &State::mix;
    wanted.userdata = this;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (!device) {
      openFailed = true;
      return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
  }
};

bool initSound() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

void shutdownSound() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

SoundBank::SoundBank() : m_state(std::make_unique<State>()) {}

SoundBank::~SoundBank() {
  if (m_state->device) SDL_CloseAudioDevice(m_state->device);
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

  if (m_state->device) SDL_LockAudioDevice(m_state->device);
  m_state->sounds.push_back(std::move(sound));
  const int id = static_cast<int>(m_state->sounds.size());
  if (m_state->device) SDL_UnlockAudioDevice(m_state->device);
  return id;
}

void SoundBank::play(int id) {
  if (id <= 0 || static_cast<std::size_t>(id) > m_state->sounds.size()) return;
  if (!m_state->openDevice()) return;
  SDL_LockAudioDevice(m_state->device);
  Sound& sound = m_state->sounds[static_cast<std::size_t>(id - 1)];
  sound.position = 0;
  sound.playing = true;
  SDL_UnlockAudioDevice(m_state->device);
}

} // namespace korvane::spy
