/*
 * Plays sound through an SDL audio device whose callback pulls bytes from the fill function given
 * to open. open first closes any earlier device, starts SDL's audio subsystem, then asks for
 * 16-bit native-order samples. It records the rate, channels and buffer delay the device actually
 * gave. close undoes both steps and drops fill_, which the callback then treats as silence.
 */
#include "media/player_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace velmora::media {

AudioOutput::~AudioOutput() {
    close();
}

namespace {

// The sample rates the device is asked for.
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;

}  // namespace

bool AudioOutput::open(int wanted_rate, int wanted_channels, Fill fill, std::string& error_text) {
    close();
    // Ctrl+C and other signals stay the program's own, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_text = std::string("No sound output: ") + SDL_GetError();
        return false;
    }
    subsystem_started_ = true;
    fill_ = std::move(fill);
    SDL_AudioSpec wanted{};
    // A damaged header may claim any rate; the samples are resampled to the device's anyway.
    wanted.freq = wanted_rate > 0 ? std::clamp(wanted_rate, kLowestRate, kHighestRate) : 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(std::clamp(wanted_channels, 1, 2));
    wanted.samples = 1024;
    wanted.callback = &AudioOutput::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        error_text = std::string("Cannot open the sound output: ") + SDL_GetError();
        // Also quits the subsystem started above, since subsystem_started_ is set.
        close();
        return false;
    }
    sample_rate_ = obtained.freq;
    channels_ = obtained.channels;
    // The time one device buffer holds, for example 1024 samples at 48000 Hz gives 21333
    // microseconds.
    buffer_delay_us_ = obtained.freq > 0 ? int64_t{obtained.samples} * 1000000 / obtained.freq : 0;
    return true;
}

void AudioOutput::set_paused(bool paused) {
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

void AudioOutput::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_started_ = false;
    }
    fill_ = nullptr;
}

// Runs on SDL's audio thread. Without a fill function it writes silence, so the device never plays
// stale bytes.
void AudioOutput::callback(void* self, uint8_t* stream, int len) {
    auto* output = static_cast<AudioOutput*>(self);
    if (output->fill_) {
        output->fill_(stream, len);
    } else {
        std::memset(stream, 0, static_cast<size_t>(len));
    }
}

}  // namespace velmora::media
