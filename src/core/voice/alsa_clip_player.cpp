#include "voice/alsa_clip_player.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace tallyon {

namespace {

// The beep: a sine tone with short ramps so it does not click.
constexpr unsigned kBeepRate = 22050;     // samples per second
constexpr double kBeepFrequency = 880.0;  // Hz
constexpr double kBeepSeconds = 0.2;
constexpr double kBeepRampSeconds = 0.005;
constexpr double kBeepAmplitude = 0.3;    // of full scale

// How much ALSA may buffer ahead; short enough that the drain at the end of a
// clip returns soon after the last sample was heard.
constexpr unsigned kLatencyMicroseconds = 100000;

// Frames decoded and written per step, so a clip of any length streams through
// a small buffer.
constexpr sf_count_t kChunkFrames = 4096;

// What a wave file may ask of the device; anything else is a damaged file.
constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own complaints (no card, unknown device) on stderr; they mean
// nothing to a user, who simply hears no sound. Installed once per process.
void SilenceAlsaMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsaError); });
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Opens the device for 16-bit interleaved playback. Opened without blocking so
// a device held by another program fails at once instead of hanging the
// window, then switched to blocking writes.
PcmHandle OpenDevice(const std::string& device, int channels, unsigned rate)
{
    SilenceAlsaMessages();
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    PcmHandle pcm(raw);
    if (snd_pcm_nonblock(pcm.get(), 0) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(channels), rate, 1 /* resample */, kLatencyMicroseconds)
        < 0)
        return nullptr;
    return pcm;
}

// Writes interleaved frames; false when the device failed for good.
bool WriteFrames(snd_pcm_t* pcm, const std::int16_t* samples, snd_pcm_uframes_t frames, int channels)
{
    while (frames > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, frames);
        if (written < 0) {
            // An underrun or a suspend is recoverable once; anything else ends the clip.
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
                return false;
            continue;
        }
        samples += static_cast<std::size_t>(written) * static_cast<std::size_t>(channels);
        frames -= static_cast<snd_pcm_uframes_t>(written);
    }
    return true;
}

std::vector<std::int16_t> BeepSamples()
{
    const auto count = static_cast<std::size_t>(kBeepSeconds * kBeepRate);
    const double rampSamples = kBeepRampSeconds * kBeepRate;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kBeepRate;
        const double fromEdge = std::min(static_cast<double>(i), static_cast<double>(count - 1 - i));
        const double envelope = std::min(1.0, fromEdge / rampSamples);
        const double value = kBeepAmplitude * envelope * std::sin(2.0 * std::numbers::pi * kBeepFrequency * t);
        samples[i] = static_cast<std::int16_t>(std::lround(value * 32767.0));
    }
    return samples;
}

} // namespace

AlsaClipPlayer::AlsaClipPlayer(std::string device) : m_device(std::move(device)) {}

PlayOutcome AlsaClipPlayer::playBeep()
{
    const std::vector<std::int16_t> samples = BeepSamples();
    PcmHandle pcm = OpenDevice(m_device, 1, kBeepRate);
    if (!pcm) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
        return PlayOutcome::Bell;
    }
    if (WriteFrames(pcm.get(), samples.data(), samples.size(), 1))
        snd_pcm_drain(pcm.get());
    return PlayOutcome::Beep;
}

PlayOutcome AlsaClipPlayer::playClip(const std::filesystem::path& clip)
{
    SF_INFO info{};
    SoundFileHandle file(sf_open(clip.c_str(), SFM_READ, &info));
    if (!file || info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate
        || info.samplerate > kMaxRate)
        return playBeep();

    PcmHandle pcm = OpenDevice(m_device, info.channels, static_cast<unsigned>(info.samplerate));
    if (!pcm)
        return PlayOutcome::NoDevice;

    std::vector<std::int16_t> buffer(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(file.get(), buffer.data(), kChunkFrames);
        if (frames <= 0)
            break;
        if (!WriteFrames(pcm.get(), buffer.data(), static_cast<snd_pcm_uframes_t>(frames), info.channels))
            return PlayOutcome::Played; // the device went away mid-clip: stop quietly
    }
    // Wait until the device has played what it holds.
    snd_pcm_drain(pcm.get());
    return PlayOutcome::Played;
}

} // namespace tallyon
