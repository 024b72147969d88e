// SPDX-License-Identifier: ISC
// song_recorder IN.wav OUT.wav UNTIL PLAY_TO... -- RECORD_FROM...: a JACK client pair that plays
// IN by the song's frames and records OUT by them, so that a render through a JACK program can be
// put beside an offline render of the same song positions. While the transport rolls, every
// cycle plays IN's frames at the transport's frame (silence past IN's end, and while stopped) into
// the ports PLAY_TO (one per channel of IN), and writes what comes from RECORD_FROM at those same
// song frames of OUT. It ends when the song has rolled up to frame UNTIL, and writes OUT's first
// UNTIL frames (32-bit float WAV; frames that never rolled stay silent). It prints "ready" once
// it has played silence for kQuietFrames of stopped song, so that the program's history holds no
// earlier run, and at the end the song frame where recording began ("from N") and the first
// rolling cycle's bar, beat and tick. A loaded machine can make JACK skip a cycle, and with it a
// stretch of the song that neither the program nor the recorder saw: the recorder then says where
// and exits with 75, so that the test rolls again.
//
// Two clients: one that plays and one that records, so that JACK runs player, program and
// recorder in that order within each cycle (one client with both would close a loop, which JACK
// breaks with a period's delay).
#include <jack/jack.h>
#include <jack/transport.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// A second of stopped song, silent (at 48 kHz): ten times the longest delay of the vibrato
// (100 ms), and time for a control that a test has just moved to land exactly on its value (a
// glide is within 1 % after about 100 ms, and exact after about 0.4 s; seen: a roll begun 0.27 s
// after a move of the mix differed from the exact samples by the glide's last bits).
constexpr int64_t kQuietFrames = 48000;

int Fail(const std::string& message) {
    std::fprintf(stderr, "song_recorder: %s\n", message.c_str());
    return 1;
}

// Everything the two process callbacks touch, allocated before they run.
struct Song {
    std::vector<float> input;  // IN, interleaved
    uint32_t inputFrames = 0;
    std::vector<float> output;  // OUT, interleaved, UNTIL frames
    uint32_t until = 0;
    uint32_t channels = 0;
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    std::vector<jack_port_t*> playPorts;
    std::vector<jack_port_t*> recordPorts;
    std::atomic<int64_t> quietFrames{0};
    std::atomic<bool> shutDown{false};  // JACK closed a client (a zombie: a cycle ran too long)
    std::atomic<int64_t> firstRecorded{-1};
    std::atomic<int64_t> recordedUpTo{0};
    // The first song frame that a rolling cycle passed over, and where the next cycle began.
    std::atomic<int64_t> skippedFrom{-1};
    std::atomic<int64_t> skippedTo{-1};
    // The first rolling cycle's position, for the log.
    std::atomic<bool> positionSeen{false};
    jack_position_t firstPosition{};
};

int Play(jack_nframes_t frames, void* arg) {
    auto* song = static_cast<Song*>(arg);
    jack_position_t position;
    const bool rolling = jack_transport_query(song->player, &position) == JackTransportRolling;
    if (!rolling) song->quietFrames.fetch_add(frames, std::memory_order_relaxed);
    for (uint32_t c = 0; c < song->channels; ++c) {
        auto* out = static_cast<float*>(jack_port_get_buffer(song->playPorts[c], frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            const uint64_t frame = static_cast<uint64_t>(position.frame) + i;
            out[i] = rolling && frame < song->inputFrames ? song->input[frame * song->channels + c]
                                                          : 0.0f;
        }
    }
    return 0;
}

void ShutDown(void* arg) {
    static_cast<Song*>(arg)->shutDown.store(true);
}

int Record(jack_nframes_t frames, void* arg) {
    auto* song = static_cast<Song*>(arg);
    jack_position_t position;
    if (jack_transport_query(song->recorder, &position) != JackTransportRolling) return 0;
    if (!song->positionSeen.load(std::memory_order_relaxed)) {
        song->firstPosition = position;
        song->firstRecorded.store(position.frame, std::memory_order_relaxed);
        song->positionSeen.store(true, std::memory_order_release);
    } else {
        const int64_t expected = song->recordedUpTo.load(std::memory_order_relaxed);
        if (position.frame != expected && song->skippedFrom.load(std::memory_order_relaxed) < 0) {
            song->skippedTo.store(position.frame, std::memory_order_relaxed);
            song->skippedFrom.store(expected, std::memory_order_relaxed);
        }
    }
    for (uint32_t c = 0; c < song->channels; ++c) {
        const auto* in =
            static_cast<const float*>(jack_port_get_buffer(song->recordPorts[c], frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            const uint64_t frame = static_cast<uint64_t>(position.frame) + i;
            if (frame < song->until) song->output[frame * song->channels + c] = in[i];
        }
    }
    song->recordedUpTo.store(static_cast<int64_t>(position.frame) + frames,
                             std::memory_order_release);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6)
        return Fail("usage: song_recorder IN.wav OUT.wav UNTIL PLAY_TO... -- RECORD_FROM...");
    Song song;
    song.until = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    std::vector<std::string> playTo, recordFrom;
    bool afterDashes = false;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            afterDashes = true;
        } else {
            (afterDashes ? recordFrom : playTo).push_back(arg);
        }
    }

    SF_INFO info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (in == nullptr) return Fail(std::string("cannot read ") + argv[1]);
    song.channels = static_cast<uint32_t>(info.channels);
    song.inputFrames = static_cast<uint32_t>(info.frames);
    song.input.resize(static_cast<size_t>(info.frames) * song.channels);
    sf_readf_float(in, song.input.data(), info.frames);
    sf_close(in);
    if (playTo.size() != song.channels || recordFrom.size() != song.channels) {
        return Fail("give one port to play to and one to record from per channel of IN");
    }
    song.output.assign(static_cast<size_t>(song.until) * song.channels, 0.0f);

    jack_client_t* player = song.player =
        jack_client_open("song_player", JackNoStartServer, nullptr);
    jack_client_t* recorder = song.recorder =
        jack_client_open("song_recorder", JackNoStartServer, nullptr);
    if (player == nullptr || recorder == nullptr) return Fail("no JACK server");
    if (jack_get_sample_rate(player) != static_cast<jack_nframes_t>(info.samplerate)) {
        return Fail("IN's rate is not the server's");
    }
    for (uint32_t c = 0; c < song.channels; ++c) {
        const std::string name = std::to_string(c + 1);
        song.playPorts.push_back(jack_port_register(player, ("out_" + name).c_str(),
                                                    JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        song.recordPorts.push_back(jack_port_register(recorder, ("in_" + name).c_str(),
                                                      JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    jack_set_process_callback(player, Play, &song);
    jack_set_process_callback(recorder, Record, &song);
    jack_on_shutdown(player, ShutDown, &song);
    jack_on_shutdown(recorder, ShutDown, &song);
    if (jack_activate(player) != 0 || jack_activate(recorder) != 0) return Fail("cannot activate");
    for (uint32_t c = 0; c < song.channels; ++c) {
        if (jack_connect(player, jack_port_name(song.playPorts[c]), playTo[c].c_str()) != 0 ||
            jack_connect(recorder, recordFrom[c].c_str(), jack_port_name(song.recordPorts[c])) !=
                0) {
            return Fail("cannot connect to " + playTo[c] + " and " + recordFrom[c]);
        }
    }
    // The test rolls the transport only after "ready"; a minute is far more than any run takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (song.quietFrames.load(std::memory_order_relaxed) < kQuietFrames) {
        if (song.shutDown.load()) return Fail("JACK closed the clients");
        if (std::chrono::steady_clock::now() > deadline) {
            return Fail("the transport did not stay stopped for " + std::to_string(kQuietFrames) +
                        " frames within 60 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (song.recordedUpTo.load(std::memory_order_acquire) < song.until) {
        if (song.shutDown.load()) return Fail("JACK closed the clients");
        if (std::chrono::steady_clock::now() > deadline) {
            return Fail("the song did not roll to frame " + std::to_string(song.until) +
                        " within 60 s (it is at " +
                        std::to_string(song.recordedUpTo.load(std::memory_order_acquire)) + ")");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    jack_deactivate(recorder);
    jack_deactivate(player);
    jack_client_close(recorder);
    jack_client_close(player);

    if (song.skippedFrom.load() >= 0) {
        std::printf("skipped: the song went on from frame %" PRId64 " at %" PRId64 "\n",
                    song.skippedFrom.load(), song.skippedTo.load());
        return 75;
    }
    const jack_position_t& first = song.firstPosition;
    std::printf("from %" PRId64 "\n", song.firstRecorded.load(std::memory_order_relaxed));
    if (first.valid & JackPositionBBT) {
        std::printf("bar %d beat %d tick %d at %g bpm\n", first.bar, first.beat, first.tick,
                    first.beats_per_minute);
    }
    SF_INFO outInfo = info;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(argv[2], SFM_WRITE, &outInfo);
    if (out == nullptr) return Fail(std::string("cannot write ") + argv[2]);
    sf_writef_float(out, song.output.data(), song.until);
    sf_close(out);
    return 0;
}
