// SPDX-License-Identifier: ISC
// clap_host PLUGIN.clap ID IN OUT [options]: a small CLAP host on the CLAP headers that DPF
// ships. It loads the plug-in ID of PLUGIN.clap, sets the parameters it is given (by name) before
// the first block, runs IN through it in blocks and writes OUT (32-bit float WAV). It prints the
// latency the plug-in reports after activation as "latency N". The same source is the host of the
// Windows build (a Windows program under Wine), which reads and writes raw files only.
//   --block N        frames per process call (default 512)
//   --set NAME=VALUE a parameter by its name ("Rate", "Depth range", "Bypass"), any number
//   --tempo BPM --beat B   a playing transport at BPM, at quarter note B on the first frame,
//                    moving on with the frames (4/4)
//   --raw CHANNELS RATE  IN and OUT are headerless 32-bit float frames (SampleFiles.h)
//   --list           print the plug-in's descriptor as "plugin ID|NAME|VENDOR|VERSION|FEATURES"
//                    and each parameter as "ID NAME MIN MAX DEFAULT FLAGS", and stop
//   --window MS      open the plug-in's window (floating, the platform's API) with the --set
//                    values, keep it open MS milliseconds, print "window WIDTH HEIGHT", and stop
//   --no-latency-extension  offer the plug-in no latency extension (CLAP makes it optional)
// It takes the user's locale (LC_ALL, LC_NUMERIC) as a desktop host does; its own numbers are
// read the same in every locale.
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/gui.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/timer-support.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/process.h"
#include "formats/EventLoop.h"
#include "formats/SampleFiles.h"
#include "support/DynamicLibrary.h"

namespace {

void RequestNothing(const clap_host_t*) {}
void RescanNothing(const clap_host_t*, clap_param_rescan_flags) {}
void ClearNothing(const clap_host_t*, clap_id, clap_param_clear_flags) {}

// How often the plug-in said its latency changed; a host then reads it again.
int latencyChanges = 0;
void LatencyChanged(const clap_host_t*) {
    ++latencyChanges;
}
const clap_host_latency_t kHostLatency = {LatencyChanged};
const clap_host_params_t kHostParams = {RescanNothing, ClearNothing, RequestNothing};

// The window's requests, each refused or ignored: the window stays as it was opened.
bool ResizeRefused(const clap_host_t*, uint32_t, uint32_t) {
    return false;
}
bool ShowRefused(const clap_host_t*) {
    return false;
}
void ClosedNothing(const clap_host_t*, bool) {}
const clap_host_gui_t kHostGui = {RequestNothing, ResizeRefused, ShowRefused, ShowRefused,
                                  ClosedNothing};

// The plug-in's timers (a DPF window on Linux runs on them), which the event loop ticks.
struct Timer {
    clap_id id;
    uint32_t period;
    uint32_t elapsed;
};
std::vector<Timer> timers;
bool RegisterTimer(const clap_host_t*, uint32_t period, clap_id* id) {
    *id = static_cast<clap_id>(timers.size() + 1);
    timers.push_back({*id, std::max(period, 10u), 0});
    return true;
}
bool UnregisterTimer(const clap_host_t*, clap_id id) {
    const auto gone = std::remove_if(timers.begin(), timers.end(),
                                     [id](const Timer& timer) { return timer.id == id; });
    const bool found = gone != timers.end();
    timers.erase(gone, timers.end());
    return found;
}
const clap_host_timer_support_t kHostTimers = {RegisterTimer, UnregisterTimer};

bool offerLatency = true;

const void* GetHostExtension(const clap_host_t*, const char* id) {
    if (offerLatency && std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kHostLatency;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kHostParams;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kHostGui;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kHostTimers;
    return nullptr;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "clap_host: %s\n", message.c_str());
    return 1;
}

// What --window does, after the parameters reached the plug-in.
int OpenWindow(const clap_plugin_t* plugin, int milliseconds) {
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* onTimer = static_cast<const clap_plugin_timer_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    const char* api = nullptr;
    bool floating = true;
    if (gui == nullptr || !gui->get_preferred_api(plugin, &api, &floating) ||
        !gui->create(plugin, api, true)) {
        return Fail("no floating window");
    }
    // As hosts name a floating window: after the plug-in.
    gui->suggest_title(plugin, plugin->desc->name);
    uint32_t width = 0, height = 0;
    if (!gui->get_size(plugin, &width, &height) || !gui->show(plugin)) {
        return Fail("the window does not show");
    }
    std::printf("window %u %u\n", width, height);
    std::fflush(stdout);
    test_hosts::RunEventLoop(milliseconds, [&] {
        for (Timer& timer : timers) {
            timer.elapsed += 10;
            if (timer.elapsed < timer.period || onTimer == nullptr) continue;
            timer.elapsed = 0;
            onTimer->on_timer(plugin, timer.id);
        }
    });
    gui->hide(plugin);
    gui->destroy(plugin);
    return 0;
}

const clap_host_t kHost = {
    CLAP_VERSION_INIT, nullptr,        "vibrato clap_host", "vibrato tests", "", "1",
    GetHostExtension,  RequestNothing, RequestNothing,      RequestNothing,
};

// The parameter changes of the first block, as the host's input events.
struct EventList {
    std::vector<clap_event_param_value_t> events;
    static uint32_t Size(const clap_input_events_t* list) {
        return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events.size());
    }
    static const clap_event_header_t* Get(const clap_input_events_t* list, uint32_t index) {
        return &static_cast<const EventList*>(list->ctx)->events[index].header;
    }
};
bool PushNothing(const clap_output_events_t*, const clap_event_header_t*) {
    return true;
}

// A number of the command line, whole or not at all.
bool ReadNumber(const char* text, double& value) {
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc < 3) return Fail("usage: clap_host PLUGIN.clap ID [IN OUT] [options]");
    const char* path = argv[1];
    const char* id = argv[2];
    uint32_t block = 512;
    std::vector<std::pair<std::string, double>> settings;
    bool list = false, transport = false;
    int window = 0;
    double tempo = 120.0, firstBeat = 0.0;
    std::vector<const char*> files;
    test_hosts::SampleFormat format;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--block" && i + 1 < argc) {
            block = static_cast<uint32_t>(std::atoi(argv[++i]));
        } else if (arg == "--set" && i + 1 < argc) {
            const std::string pair = argv[++i];
            const size_t eq = pair.find('=');
            double value = 0.0;
            if (eq == std::string::npos || !ReadNumber(pair.c_str() + eq + 1, value)) {
                return Fail("--set NAME=VALUE");
            }
            settings.emplace_back(pair.substr(0, eq), value);
        } else if (arg == "--tempo" && i + 1 < argc) {
            if (!ReadNumber(argv[++i], tempo)) return Fail("--tempo BPM");
            transport = true;
        } else if (arg == "--beat" && i + 1 < argc) {
            if (!ReadNumber(argv[++i], firstBeat)) return Fail("--beat B");
            transport = true;
        } else if (arg == "--raw" && i + 2 < argc) {
            format.raw = true;
            format.channels = std::atoi(argv[++i]);
            format.rate = std::atoi(argv[++i]);
        } else if (arg == "--window" && i + 1 < argc) {
            window = std::atoi(argv[++i]);
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--no-latency-extension") {
            offerLatency = false;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (!list && window <= 0 && files.size() != 2) return Fail("IN and OUT are needed");
    if (block == 0) return Fail("--block must be positive");

    std::string error;
    void* library = testing_support::library::Open(path, error);
    if (library == nullptr) return Fail(error);
    const auto* entry = static_cast<const clap_plugin_entry_t*>(
        testing_support::library::Symbol(library, "clap_entry"));
    if (entry == nullptr || !entry->init(path)) return Fail("no clap_entry, or it did not init");
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr) return Fail("no plug-in factory");
    const clap_plugin_t* plugin = factory->create_plugin(factory, &kHost, id);
    if (plugin == nullptr || !plugin->init(plugin)) return Fail(std::string("no plug-in ") + id);
    if (list) {
        const clap_plugin_descriptor_t* about = plugin->desc;
        std::printf("plugin %s|%s|%s|%s|", about->id, about->name, about->vendor, about->version);
        for (const char* const* feature = about->features; *feature != nullptr; ++feature) {
            std::printf("%s%s", feature == about->features ? "" : ",", *feature);
        }
        std::printf("\n");
    }
    const auto* params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const auto* latency =
        static_cast<const clap_plugin_latency_t*>(plugin->get_extension(plugin, CLAP_EXT_LATENCY));
    if (params == nullptr || latency == nullptr) return Fail("no params or latency extension");

    EventList events;
    for (uint32_t i = 0; i < params->count(plugin); ++i) {
        clap_param_info_t info{};
        params->get_info(plugin, i, &info);
        if (list) {
            std::printf("%u %s %g %g %g %u\n", info.id, info.name, info.min_value, info.max_value,
                        info.default_value, info.flags);
        }
        for (const auto& [name, value] : settings) {
            if (name == info.name) {
                clap_event_param_value_t event{};
                event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                                0};
                event.param_id = info.id;
                event.cookie = info.cookie;
                event.note_id = event.port_index = event.channel = event.key = -1;
                event.value = value;
                events.events.push_back(event);
            }
        }
    }
    if (list) {
        plugin->destroy(plugin);
        entry->deinit();
        return 0;
    }
    if (events.events.size() != settings.size()) return Fail("a --set names no parameter");
    clap_input_events_t inEvents{&events, EventList::Size, EventList::Get};
    clap_output_events_t outEvents{nullptr, PushNothing};
    if (window > 0) {
        params->flush(plugin, &inEvents, &outEvents);
        const int result = OpenWindow(plugin, window);
        plugin->destroy(plugin);
        entry->deinit();
        return result;
    }

    auto in = test_hosts::OpenForReading(files[0], format);
    if (in == nullptr) return Fail(std::string("cannot read ") + files[0]);
    const auto channels = static_cast<uint32_t>(format.channels);
    auto out = test_hosts::OpenForWriting(files[1], format);
    if (out == nullptr) return Fail(std::string("cannot write ") + files[1]);

    // The parameters reach the plug-in before activation through flush, as a host restoring a
    // session does, and so the latency reported on activation is the one they give.
    params->flush(plugin, &inEvents, &outEvents);
    // A host offers its largest block here and may send any smaller one.
    if (!plugin->activate(plugin, format.rate, 1, std::max(block, 4096u))) {
        return Fail("activate failed");
    }
    std::printf("latency %u\n", latency->get(plugin));
    if (!plugin->start_processing(plugin)) return Fail("start_processing failed");

    std::vector<float> interleaved(static_cast<size_t>(block) * channels);
    std::vector<std::vector<float>> inputs(channels, std::vector<float>(block));
    std::vector<std::vector<float>> outputs(channels, std::vector<float>(block));
    std::vector<float*> inPointers(channels), outPointers(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        inPointers[c] = inputs[c].data();
        outPointers[c] = outputs[c].data();
    }
    clap_audio_buffer_t inBuffer{inPointers.data(), nullptr, channels, 0, 0};
    clap_audio_buffer_t outBuffer{outPointers.data(), nullptr, channels, 0, 0};
    EventList none;
    clap_input_events_t noEvents{&none, EventList::Size, EventList::Get};

    int64_t done = 0;
    for (;;) {
        const int64_t got = in->Read(interleaved.data(), block);
        if (got <= 0) break;
        const auto frames = static_cast<uint32_t>(got);
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < channels; ++c) inputs[c][f] = interleaved[f * channels + c];
        }
        clap_event_transport_t position{};
        if (transport) {
            const double beat = firstBeat + static_cast<double>(done) * tempo / 60.0 / format.rate;
            position.header = {sizeof position, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT,
                               0};
            position.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                             CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
            position.song_pos_beats = static_cast<clap_beattime>(beat * CLAP_BEATTIME_FACTOR);
            position.tempo = tempo;
            position.tsig_num = 4;
            position.tsig_denom = 4;
        }
        clap_process_t process{};
        process.steady_time = done;
        process.frames_count = frames;
        process.transport = transport ? &position : nullptr;
        process.audio_inputs = &inBuffer;
        process.audio_outputs = &outBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &noEvents;
        process.out_events = &outEvents;
        if (plugin->process(plugin, &process) == CLAP_PROCESS_ERROR) return Fail("process failed");
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < channels; ++c) interleaved[f * channels + c] = outputs[c][f];
        }
        if (!out->Write(interleaved.data(), got)) return Fail("cannot write all frames");
        done += got;
    }
    in.reset();
    out.reset();
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    return 0;
}
