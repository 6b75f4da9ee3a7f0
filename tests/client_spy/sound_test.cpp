// Trigger sounds through SDL's disk audio driver: the output file receives the WAV's samples
// after a hit; the audio and its threads exist only while a sound plays; sounds that cannot load
// stay silent and the script still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <SDL.h>

#include "spy/sound.h"
#include "spy/triggers.h"
#include "spy_test_support.h"

namespace korvane::spy {
namespace {

using namespace std::chrono_literals;
using session::LineKind;
using testing::kChat;
using testing::trigger;

void putLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit mono PCM WAV of a square wave.
std::string squareWaveWav(int rate, int frames) {
  std::string samples;
  for (int i = 0; i < frames; ++i) putLe(samples, static_cast<std::uint16_t>((i / 50) % 2 ? 8000 : -8000), 2);
  std::string wav = "RIFF";
  putLe(wav, static_cast<std::uint32_t>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  putLe(wav, 16, 4);
  putLe(wav, 1, 2); // PCM
  putLe(wav, 1, 2); // mono
  putLe(wav, static_cast<std::uint32_t>(rate), 4);
  putLe(wav, static_cast<std::uint32_t>(rate * 2), 4);
  putLe(wav, 2, 2);
  putLe(wav, 16, 2);
  wav += "data";
  putLe(wav, static_cast<std::uint32_t>(samples.size()), 4);
  return wav + samples;
}

bool hasNonZeroByte(const std::string& bytes) {
  return bytes.find_first_not_of('\0') != std::string::npos;
}

std::size_t threadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Waits (real time, up to 10 s) until the condition holds.
bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    ASSERT_TRUE(initSound());
    testing::writeBytes(dir.file("beep.wav"), squareWaveWav(22050, 4410));
    testing::writeBytes(dir.file("empty.wav"), "");
    testing::writeBytes(dir.file("text.wav"), "not a sound at all");
  }
  void TearDown() override { shutdownSound(); }

  // Waits (real time) for the disk driver to have written some sound.
  bool waitForSound() const {
    for (int i = 0; i < 500; ++i) {
      if (hasNonZeroByte(testing::readBytes(output))) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  testing::TempDir dir;
  std::string output = dir.file("audio.raw");
  std::vector<std::string> scripts;
  ScriptRunner runner = [this](const std::string& script, const std::string&) { scripts.push_back(script); };
};

TEST_F(SoundTest, AHitPlaysItsWav) {
  Triggers triggers({trigger(kChat, "beep", "", dir.file("beep.wav"), "beep.bs")}, runner, {});
  ASSERT_TRUE(triggers.soundLoaded(0));
  EXPECT_FALSE(hasNonZeroByte(testing::readBytes(output)));
  triggers.matchTriggers(LineKind::Chat, "beep", "h", 1);
  ASSERT_TRUE(waitForSound());
  EXPECT_EQ(scripts, std::vector<std::string>{"beep.bs"});

  // 16-bit stereo output: the wave's amplitude of 8000 arrives on both channels, resampled.
  std::this_thread::sleep_for(300ms); // the 200 ms sound has played out
  const std::string raw = testing::readBytes(output);
  int peak[2] = {0, 0};
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8);
    int& channelPeak = peak[(i / 2) % 2];
    channelPeak = std::max(channelPeak, std::abs(static_cast<int>(sample)));
  }
  for (const int p : peak) {
    EXPECT_GT(p, 7000);
    EXPECT_LT(p, 10000);
  }
}

TEST_F(SoundTest, AudioRunsOnlyWhileASoundPlays) {
  const std::size_t idleThreads = threadCount();
  Triggers triggers({trigger(kChat, "beep", "", dir.file("beep.wav"), "")}, runner, {});
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(threadCount(), idleThreads);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    testing::writeBytes(output, "");
    triggers.matchTriggers(LineKind::Chat, "beep", "h", 1);
    ASSERT_TRUE(waitFor([&] { return hasNonZeroByte(testing::readBytes(output)); }));
    // Once the 200 ms sound has ended, the audio subsystem and every thread of it are gone.
    EXPECT_TRUE(waitFor([&] { return SDL_WasInit(SDL_INIT_AUDIO) == 0 && threadCount() == idleThreads; }))
        << threadCount() << " threads, " << idleThreads << " before";
  }
}

TEST_F(SoundTest, SoundsThatCannotLoadStaySilentAndTheScriptStillRuns) {
  Triggers triggers({trigger(kChat, "empty", "", dir.file("empty.wav"), "empty.bs"),
                     trigger(kChat, "missing", "", dir.file("missing.wav"), "missing.bs"),
                     trigger(kChat, "text", "", dir.file("text.wav"), "text.bs"),
                     trigger(kChat, "folder", "", dir.file(""), "folder.bs")},
                    runner, {});
  for (std::size_t i = 0; i < triggers.size(); ++i) EXPECT_FALSE(triggers.soundLoaded(i)) << i;
  for (const char* line : {"empty", "missing", "text", "folder"}) triggers.matchTriggers(LineKind::Chat, line, "h", 1);
  EXPECT_EQ(scripts, (std::vector<std::string>{"empty.bs", "missing.bs", "text.bs", "folder.bs"}));
  // A device would have written a few buffers by now.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(hasNonZeroByte(testing::readBytes(output)));
}

TEST(SoundWithoutAudio, LoadsButPlaysNothing) {
  // No initSound(): playing must neither open a device nor fail.
  testing::TempDir dir;
  testing::writeBytes(dir.file("beep.wav"), squareWaveWav(44100, 100));
  SoundBank bank;
  const int id = bank.load(dir.file("beep.wav"));
  EXPECT_GT(id, 0);
  bank.play(id);
  bank.play(0);
  bank.play(id + 1);
}

} // namespace
} // namespace korvane::spy
