// SPDX-License-Identifier: ISC
// vst3_host MODULE IN OUT [options]: a small VST3 host on the VST3 headers that DPF ships
// (travesty). It loads the audio module class of MODULE (the library inside a .vst3 bundle:
// NAME.so on Linux, NAME.vst3 on Windows), restores the parameters it is given as a host
// restores a saved session (the component's state, before activation), runs IN through it in
// blocks and writes OUT (32-bit float WAV). It prints the latency the plug-in reports after
// activation as "latency N". The same source is the host of the Windows build, which reads and
// writes raw files only.
//   --block N          frames per process call (default 512)
//   --set SYMBOL=VALUE a parameter by its symbol ("rate", "depth_range"), any number
//   --raw CHANNELS RATE  IN and OUT are headerless 32-bit float frames (SampleFiles.h)
//   --tempo BPM --beat B a playing transport at BPM, at quarter note B on the first frame,
//                      moving on with the frames (4/4): each block's process context, as a
//                      DAW gives it (project time in samples and quarter notes, tempo, metre)
// vst3_host MODULE --classes prints the factory's vendor and each class it offers, one a line:
//   "factory VENDOR|URL|EMAIL|FLAGS" and "class CID|CATEGORY|NAME|SUBCATEGORIES|VENDOR|VERSION|SDK"
// It takes the user's locale (LC_ALL, LC_NUMERIC) as a desktop host does; its own numbers are
// read with a decimal point in any locale.
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/SampleFiles.h"
#include "support/DynamicLibrary.h"
#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/factory.h"

namespace {

// A number as the options give it, with a decimal point whatever the locale; 0 if it is none.
double Number(const char* text) {
    double value = 0.0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vst3_host: %s\n", message.c_str());
    return 1;
}

// A stream's methods as the object's first pointer leads to them.
struct StreamMethods : v3_funknown {
    v3_bstream stream;
};

// A read-only stream over bytes in memory, the component's saved state.
struct MemoryStream {
    StreamMethods* methods;
    std::string bytes;
    size_t position = 0;

    static v3_result V3_API QueryInterface(void*, const v3_tuid, void** object) {
        *object = nullptr;
        return V3_NO_INTERFACE;
    }
    static uint32_t V3_API Ref(void*) { return 1; }
    static uint32_t V3_API Unref(void*) { return 1; }
    static v3_result V3_API Read(void* self, void* buffer, int32_t count, int32_t* got) {
        auto* stream = static_cast<MemoryStream*>(self);
        const size_t n =
            std::min(static_cast<size_t>(count), stream->bytes.size() - stream->position);
        std::memcpy(buffer, stream->bytes.data() + stream->position, n);
        stream->position += n;
        if (got != nullptr) *got = static_cast<int32_t>(n);
        return V3_OK;
    }
    static v3_result V3_API Write(void*, void*, int32_t, int32_t*) { return V3_NOT_IMPLEMENTED; }
    static v3_result V3_API Seek(void*, int64_t, int32_t, int64_t*) { return V3_NOT_IMPLEMENTED; }
    static v3_result V3_API Tell(void* self, int64_t* position) {
        *position = static_cast<int64_t>(static_cast<MemoryStream*>(self)->position);
        return V3_OK;
    }
};

StreamMethods kStreamMethods = [] {
    StreamMethods methods{};
    methods.query_interface = MemoryStream::QueryInterface;
    methods.ref = MemoryStream::Ref;
    methods.unref = MemoryStream::Unref;
    methods.stream.read = MemoryStream::Read;
    methods.stream.write = MemoryStream::Write;
    methods.stream.seek = MemoryStream::Seek;
    methods.stream.tell = MemoryStream::Tell;
    return methods;
}();

// The output parameter changes of a block: what the plug-in tells the host (DPF reports its
// latency and the parameters it changed itself this way). They are taken and dropped.
struct QueueMethods : v3_funknown {
    v3_param_value_queue queue;
};
struct ChangesMethods : v3_funknown {
    v3_param_changes changes;
};
struct DroppedChanges {
    ChangesMethods* methods;
    QueueMethods* queueMethods;  // the one queue that every parameter's points go into

    static v3_result V3_API QueryInterface(void*, const v3_tuid, void** object) {
        *object = nullptr;
        return V3_NO_INTERFACE;
    }
    static uint32_t V3_API Ref(void*) { return 1; }
    static int32_t V3_API Count(void*) { return 0; }
    static v3_param_value_queue** V3_API Get(void*, int32_t) { return nullptr; }
    static v3_param_value_queue** V3_API Add(void* self, v3_param_id*, int32_t* index) {
        *index = 0;
        return reinterpret_cast<v3_param_value_queue**>(
            &static_cast<DroppedChanges*>(self)->queueMethods);
    }
    static v3_param_id V3_API QueueId(void*) { return 0; }
    static int32_t V3_API PointCount(void*) { return 0; }
    static v3_result V3_API GetPoint(void*, int32_t, int32_t*, double*) { return V3_INVALID_ARG; }
    static v3_result V3_API AddPoint(void*, int32_t, double, int32_t* index) {
        *index = 0;
        return V3_OK;
    }
};

ChangesMethods kChangesMethods = [] {
    ChangesMethods methods{};
    methods.query_interface = DroppedChanges::QueryInterface;
    methods.ref = methods.unref = DroppedChanges::Ref;
    methods.changes.get_param_count = DroppedChanges::Count;
    methods.changes.get_param_data = DroppedChanges::Get;
    methods.changes.add_param_data = DroppedChanges::Add;
    return methods;
}();
QueueMethods kQueueMethods = [] {
    QueueMethods methods{};
    methods.query_interface = DroppedChanges::QueryInterface;
    methods.ref = methods.unref = DroppedChanges::Ref;
    methods.queue.get_param_id = DroppedChanges::QueueId;
    methods.queue.get_point_count = DroppedChanges::PointCount;
    methods.queue.get_point = DroppedChanges::GetPoint;
    methods.queue.add_point = DroppedChanges::AddPoint;
    return methods;
}();

namespace library = testing_support::library;

// The module's start and end: ModuleEntry(handle) and ModuleExit() on Linux, InitDll() and
// ExitDll() on Windows.
bool StartModule(void* module) {
    if (auto entry = reinterpret_cast<bool (*)(void*)>(library::Symbol(module, "ModuleEntry"))) {
        return entry(module);
    }
    auto init = reinterpret_cast<bool (*)()>(library::Symbol(module, "InitDll"));
    return init != nullptr && init();
}
void EndModule(void* module) {
    auto exit = reinterpret_cast<bool (*)()>(library::Symbol(module, "ModuleExit"));
    if (exit == nullptr) exit = reinterpret_cast<bool (*)()>(library::Symbol(module, "ExitDll"));
    if (exit != nullptr) exit();
}

// The factory's class ID as 32 hexadecimal digits, in the order of its bytes.
std::string Hex(const v3_tuid id) {
    std::string text;
    char digits[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(id[i]));
        text += digits;
    }
    return text;
}

// What --classes prints.
int PrintClasses(v3_plugin_factory** factory) {
    v3_factory_info about{};
    if (v3_cpp_obj(factory)->get_factory_info(factory, &about) != V3_OK) {
        return Fail("no factory info");
    }
    std::printf("factory %s|%s|%s|%d\n", about.vendor, about.url, about.email, about.flags);
    v3_plugin_factory_2** second = nullptr;
    if (v3_cpp_obj_query_interface(factory, v3_plugin_factory_2_iid, &second) != V3_OK ||
        second == nullptr) {
        return Fail("no second factory interface");
    }
    for (int32_t i = 0; i < v3_cpp_obj(factory)->num_classes(factory); ++i) {
        v3_class_info_2 info{};
        if (v3_cpp_obj(second)->get_class_info_2(second, i, &info) != V3_OK) {
            return Fail("no class info");
        }
        std::printf("class %s|%s|%s|%s|%s|%s|%s\n", Hex(info.class_id).c_str(), info.category,
                    info.name, info.sub_categories, info.vendor, info.version, info.sdk_version);
    }
    v3_cpp_obj_unref(second);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc == 3 && std::strcmp(argv[2], "--classes") == 0) {
        std::string error;
        void* module = library::Open(argv[1], error);
        if (module == nullptr) return Fail(error);
        auto getFactory = reinterpret_cast<v3_plugin_factory** (*)()>(
            library::Symbol(module, "GetPluginFactory"));
        if (getFactory == nullptr || !StartModule(module)) return Fail("the module did not start");
        v3_plugin_factory** factory = getFactory();
        if (factory == nullptr) return Fail("no factory");
        const int result = PrintClasses(factory);
        v3_cpp_obj_unref(factory);
        EndModule(module);
        return result;
    }
    if (argc < 4) return Fail("usage: vst3_host MODULE IN OUT [options] | MODULE --classes");
    const char* path = argv[1];
    const char* inPath = argv[2];
    const char* outPath = argv[3];
    int32_t block = 512;
    test_hosts::SampleFormat format;
    bool transport = false;
    double tempo = 120.0, firstBeat = 0.0;
    // DPF's state: the parameters, each its symbol and its value as text, between two markers,
    // every string ending in a null character, and a final 0xFE.
    std::string state("__dpf_parameters_begin__", sizeof "__dpf_parameters_begin__");
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--block" && i + 1 < argc) {
            block = std::atoi(argv[++i]);
        } else if (arg == "--tempo" && i + 1 < argc) {
            tempo = Number(argv[++i]);
            transport = true;
        } else if (arg == "--beat" && i + 1 < argc) {
            firstBeat = Number(argv[++i]);
            transport = true;
        } else if (arg == "--set" && i + 1 < argc) {
            std::string pair = argv[++i];
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) return Fail("--set SYMBOL=VALUE");
            pair[eq] = '\0';
            state += pair;
            state += '\0';
        } else if (arg == "--raw" && i + 2 < argc) {
            format.raw = true;
            format.channels = std::atoi(argv[++i]);
            format.rate = std::atoi(argv[++i]);
        } else {
            return Fail("unknown option " + arg);
        }
    }
    state.append("__dpf_parameters_end__", sizeof "__dpf_parameters_end__");
    state += '\xfe';
    if (block <= 0) return Fail("--block must be positive");

    std::string error;
    void* module = library::Open(path, error);
    if (module == nullptr) return Fail(error);
    auto getFactory =
        reinterpret_cast<v3_plugin_factory** (*)()>(library::Symbol(module, "GetPluginFactory"));
    if (getFactory == nullptr || !StartModule(module)) {
        return Fail("no GetPluginFactory, or the module did not start");
    }
    v3_plugin_factory** factory = getFactory();
    if (factory == nullptr) return Fail("no factory");

    v3_component** component = nullptr;
    for (int32_t i = 0; i < v3_cpp_obj(factory)->num_classes(factory); ++i) {
        v3_class_info info{};
        v3_cpp_obj(factory)->get_class_info(factory, i, &info);
        if (std::strcmp(info.category, "Audio Module Class") == 0) {
            v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid,
                                                 reinterpret_cast<void**>(&component));
            break;
        }
    }
    if (component == nullptr) return Fail("no audio module class");
    if (v3_cpp_obj_initialize(component, nullptr) != V3_OK) return Fail("initialize failed");
    v3_audio_processor** processor = nullptr;
    if (v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor) != V3_OK) {
        return Fail("no audio processor");
    }

    auto in = test_hosts::OpenForReading(inPath, format);
    if (in == nullptr) return Fail(std::string("cannot read ") + inPath);
    const int32_t channels = format.channels;
    auto out = test_hosts::OpenForWriting(outPath, format);
    if (out == nullptr) return Fail(std::string("cannot write ") + outPath);

    MemoryStream stream{&kStreamMethods, state};
    if (v3_cpp_obj(component)->set_state(component, reinterpret_cast<v3_bstream**>(&stream)) !=
        V3_OK) {
        return Fail("set_state failed");
    }
    v3_process_setup setup{V3_OFFLINE, V3_SAMPLE_32, std::max(block, 4096), double(format.rate)};
    if (v3_cpp_obj(processor)->setup_processing(processor, &setup) != V3_OK) {
        return Fail("setup_processing failed");
    }
    v3_cpp_obj(component)->activate_bus(component, V3_AUDIO, V3_INPUT, 0, true);
    v3_cpp_obj(component)->activate_bus(component, V3_AUDIO, V3_OUTPUT, 0, true);
    if (v3_cpp_obj(component)->set_active(component, true) != V3_OK)
        return Fail("set_active failed");
    std::printf("latency %u\n", v3_cpp_obj(processor)->get_latency_samples(processor));
    v3_cpp_obj(processor)->set_processing(processor, true);

    const auto frames = static_cast<size_t>(block);
    std::vector<float> interleaved(frames * static_cast<size_t>(channels));
    std::vector<std::vector<float>> inputs(channels, std::vector<float>(frames));
    std::vector<std::vector<float>> outputs(channels, std::vector<float>(frames));
    std::vector<float*> inPointers(channels), outPointers(channels);
    for (int32_t c = 0; c < channels; ++c) {
        inPointers[c] = inputs[c].data();
        outPointers[c] = outputs[c].data();
    }
    v3_audio_bus_buffers inBus{channels, 0, {inPointers.data()}};
    v3_audio_bus_buffers outBus{channels, 0, {outPointers.data()}};
    DroppedChanges dropped{&kChangesMethods, &kQueueMethods};
    auto* outputChanges = reinterpret_cast<v3_param_changes**>(&dropped);
    int64_t done = 0;
    for (;;) {
        const int64_t got = in->Read(interleaved.data(), block);
        if (got <= 0) break;
        const auto n = static_cast<size_t>(got);
        for (size_t f = 0; f < n; ++f) {
            for (int32_t c = 0; c < channels; ++c) inputs[c][f] = interleaved[f * channels + c];
        }
        v3_process_data data{};
        data.process_mode = V3_OFFLINE;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = static_cast<int32_t>(got);
        data.num_input_buses = 1;
        data.num_output_buses = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.output_params = outputChanges;
        v3_process_context context{};
        if (transport) {
            context.state = V3_PROCESS_CTX_PLAYING | V3_PROCESS_CTX_PROJECT_TIME_VALID |
                            V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_TIME_SIG_VALID |
                            V3_PROCESS_CTX_CONT_TIME_VALID;
            context.sample_rate = format.rate;
            const int64_t firstFrame =
                static_cast<int64_t>(std::llround(firstBeat * 60.0 / tempo * format.rate));
            context.project_time_in_samples = context.continuous_time_in_samples =
                firstFrame + done;
            context.project_time_quarters =
                firstBeat + static_cast<double>(done) * tempo / 60.0 / format.rate;
            context.bar_position_quarters = std::floor(context.project_time_quarters / 4.0) * 4.0;
            context.bpm = tempo;
            context.time_sig_numerator = 4;
            context.time_sig_denom = 4;
            data.ctx = &context;
        }
        if (v3_cpp_obj(processor)->process(processor, &data) != V3_OK)
            return Fail("process failed");
        for (size_t f = 0; f < n; ++f) {
            for (int32_t c = 0; c < channels; ++c) interleaved[f * channels + c] = outputs[c][f];
        }
        if (!out->Write(interleaved.data(), got)) return Fail("cannot write all frames");
        done += got;
    }
    in.reset();
    out.reset();
    v3_cpp_obj(processor)->set_processing(processor, false);
    v3_cpp_obj(component)->set_active(component, false);
    v3_cpp_obj_unref(processor);
    v3_cpp_obj_terminate(component);
    v3_cpp_obj_unref(component);
    v3_cpp_obj_unref(factory);
    EndModule(module);
    return 0;
}
