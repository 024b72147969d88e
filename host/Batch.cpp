#include "host/Batch.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/AudioFiles.h"
#include "host/Cores.h"
#include "host/Errors.h"
#include "host/OutputFormat.h"
#include "host/ProcessFile.h"
#include "host/Progress.h"

namespace host {

namespace {

struct Job {
    std::string input;
    std::string output;
    std::optional<FileResult> result;  // set when the file was written
    std::string failure;               // else why not
};

std::vector<Job> PlanJobs(const ProcessOptions& options) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(options.outputFolder, error);
    if (error || !fs::is_directory(options.outputFolder)) {
        throw HostError("cannot use " + options.outputFolder + " as the output folder: " +
                        (error ? error.message() : "it is not a folder") +
                        "; give -o a folder that can be created or written");
    }
    std::vector<Job> jobs;
    std::map<std::string, std::string> inputOf;  // output name -> the input that writes it
    for (const std::string& input : options.inputs) {
        const std::string name = OutputNameFor(fs::path(input).filename().string(), options.format);
        const std::string output = (fs::path(options.outputFolder) / name).string();
        if (const auto [slot, fresh] = inputOf.emplace(name, input); !fresh) {
            throw HostError(input + " and " + slot->second + " would both be written to " + output +
                            "; process them into different folders");
        }
        jobs.push_back({input, output, std::nullopt, {}});
    }
    return jobs;
}

// The frames every file will write, input and tail, or -1 when some length is not known.
int64_t TotalFrames(const std::vector<Job>& jobs, const EffectSettings& preset, bool tail) {
    int64_t total = 0;
    for (const Job& job : jobs) {
        SF_INFO info{};
        SNDFILE* file = sf_open(job.input.c_str(), SFM_READ, &info);
        if (file == nullptr) continue;  // its own run reports why
        sf_close(file);
        if (info.frames < 0 || info.frames == SF_COUNT_MAX) return -1;
        total += info.frames + (tail ? LongestDelayFrames(preset, info.samplerate) : 0);
    }
    return total;
}

std::string Describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HostError& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("unexpected failure: ") + error.what();
    }
}

void RunJob(const PluginLibrary& library, const EffectSettings& preset,
            const ProcessOptions& options, int workers, Job& job, OverallProgress& overall) {
    try {
        const Record record = CopyRecord(library, preset);
        job.result =
            ProcessFile(library, record.get(), options, job.input, job.output, &overall, workers);
    } catch (...) {
        job.failure = Describe(std::current_exception());
    }
    overall.FileDone();
}
}  // namespace

int RunBatch(const PluginLibrary& library, const EffectSettings& preset, const CommandLine& line) {
    const ProcessOptions& options = line.process;
    std::vector<Job> jobs = PlanJobs(options);
    const unsigned cores = UsableCores();
    const size_t workers =
        std::min<size_t>(jobs.size(), options.jobs > 0 ? static_cast<size_t>(options.jobs) : cores);

    OverallProgress overall(!options.quiet, TotalFrames(jobs, preset, options.tail),
                            static_cast<int>(jobs.size()));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t index; (index = next.fetch_add(1)) < jobs.size();) {
            // Once fewer files are left to start than there are workers, workers fall idle: the
            // last files may share out their channels over the cores those leave.
            const size_t filesAtOnce = std::min(workers, jobs.size() - index);
            RunJob(library, preset, options, static_cast<int>(filesAtOnce), jobs[index], overall);
        }
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    overall.Finish();

    size_t failed = 0;
    for (const Job& job : jobs) {
        if (job.result) {
            if (options.quiet) continue;
            const FileResult& file = *job.result;
            std::printf("%s: %.2f s from %s, %s\n", job.output.c_str(),
                        static_cast<double>(file.pipeline.inputFrames) / file.input.samplerate,
                        job.input.c_str(), FormatName(file.format).c_str());
        } else {
            ++failed;
            std::fprintf(stderr, "vibrato-host: %s: %s\n", job.input.c_str(), job.failure.c_str());
        }
    }
    if (!options.quiet) {
        std::printf("%zu of %zu files written to %s with %s, %zu at a time\n", jobs.size() - failed,
                    jobs.size(), options.outputFolder.c_str(),
                    ParametersText(ViewParameters(preset)).c_str(), workers);
    }
    if (failed == 0) return 0;
    std::fprintf(stderr, "vibrato-host: %zu of %zu files failed; the others were written\n", failed,
                 jobs.size());
    return 1;
}

}  // namespace host
