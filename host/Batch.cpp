// SPDX-License-Identifier: ISC
#include "host/Batch.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/AudioFiles.h"
#include "host/Cores.h"
#include "host/Errors.h"
#include "host/MpegStream.h"
#include "host/MutedStandardError.h"
#include "host/OutputFormat.h"
#include "host/PendingOutput.h"
#include "host/ProcessFile.h"
#include "host/Progress.h"
#include "host/ReplacedFile.h"

namespace host {

namespace {

struct Job {
    std::string input;
    std::string output;
    std::optional<WrittenFile> written;  // written, not yet committed
    std::optional<FileResult> result;    // set when the file was written and committed
    std::string failure;                 // else why not
};

// Where a name ends up once its links are followed: the file itself when it exists, else its
// folder and the name it would be made under. Two names with one place are one file.
struct Place {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty for an existing file
    auto operator<=>(const Place&) const = default;
};

std::optional<Place> InputPlace(const std::string& input) {
    struct stat status {};
    if (stat(input.c_str(), &status) != 0) return std::nullopt;  // its own run reports why
    return Place{status.st_dev, status.st_ino, {}};
}

std::optional<Place> OutputPlace(const std::string& output) {
    const ResolvedTarget resolved = ResolveTarget(output);
    if (resolved.kind != TargetKind::Missing) {
        return Place{resolved.status.st_dev, resolved.status.st_ino, {}};
    }
    struct stat folder {};
    if (stat(resolved.folder.c_str(), &folder) != 0) return std::nullopt;
    return Place{folder.st_dev, folder.st_ino,
                 std::filesystem::path(resolved.path).filename().string()};
}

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
    std::map<Place, std::string> inputAt;   // where each input is -> its name
    std::map<Place, std::string> outputAt;  // where each output goes -> the input that writes it
    for (const std::string& input : options.inputs) {
        if (const std::optional<Place> place = InputPlace(input)) inputAt.emplace(*place, input);
    }
    for (const std::string& input : options.inputs) {
        const std::string name = OutputNameFor(fs::path(input).filename().string(), options.format);
        const std::string output = (fs::path(options.outputFolder) / name).string();
        // A link in the output folder may lead to an input, or two names to one file: nothing is
        // written then, rather than an input overwritten or one result lost.
        if (const std::optional<Place> place = OutputPlace(output)) {
            if (const auto in = inputAt.find(*place); in != inputAt.end()) {
                throw HostError("the output " + output + " of " + input + " is the input " +
                                in->second +
                                " (through a link), which is never overwritten; remove the link "
                                "or choose another output folder");
            }
            if (const auto [slot, fresh] = outputAt.emplace(*place, input); !fresh) {
                throw HostError(input + " and " + slot->second + " would both be written to " +
                                output + (place->name.empty() ? "" : " (through a link)") +
                                "; process them into different folders");
            }
        }
        jobs.push_back({input, output, std::nullopt, std::nullopt, {}});
    }
    return jobs;
}

// The frames every file will write, input and tail, or -1 when some length is not known. Only
// regular files are opened for it: opening a pipe would take what its file's own run must read.
int64_t TotalFrames(const std::vector<Job>& jobs, const EffectSettings& preset, bool tail) {
    int64_t total = 0;
    for (const Job& job : jobs) {
        std::error_code error;
        const auto status = std::filesystem::status(job.input, error);
        if (!error && std::filesystem::exists(status) &&
            !std::filesystem::is_regular_file(status)) {
            return -1;
        }
        SF_INFO info{};
        SNDFILE* file = nullptr;
        {
            const MutedStandardError quiet;
            file = sf_open(job.input.c_str(), SFM_READ, &info);
        }
        if (file == nullptr) continue;  // its own run reports why
        sf_close(file);
        if (info.frames < 0 || info.frames == SF_COUNT_MAX) return -1;
        // An MPEG file without a length tag gives an estimate here; its own run reads it to its
        // end, its length unknown (AudioInput).
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG &&
            !MpegTellsItsLength(job.input)) {
            return -1;
        }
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

void Commit(Job& job, OverallProgress& overall) {
    try {
        job.written->output->Commit();
        job.result = job.written->file;
    } catch (...) {
        job.failure = Describe(std::current_exception());
    }
    job.written.reset();
    overall.FileDone();
}

// The commit waits for the disk (each output is synced before its rename), so it runs on a
// thread of its own while the worker starts its next file; on the worker's, when no thread can
// be started.
std::future<void> CommitLater(Job& job, OverallProgress& overall) {
    try {
        return std::async(std::launch::async, [&job, &overall] { Commit(job, overall); });
    } catch (const std::system_error&) {
        Commit(job, overall);
        return {};
    }
}

// Writes the file and starts its commit once the commit of the worker's previous file is done,
// so that each worker has at most two outputs pending.
void RunJob(const PluginLibrary& library, const EffectSettings& preset,
            const ProcessOptions& options, int workers, Job& job, OverallProgress& overall,
            std::future<void>& previousCommit) {
    try {
        const OwnedRecord record = CopyOwnedRecord(library, preset);
        job.written =
            WriteFile(library, record.get(), options, job.input, job.output, &overall, workers);
    } catch (...) {
        job.failure = Describe(std::current_exception());
    }
    if (previousCommit.valid()) previousCommit.get();
    if (job.written) {
        previousCommit = CommitLater(job, overall);
    } else {
        overall.FileDone();
    }
}
}  // namespace

int RunBatch(const PluginLibrary& library, const EffectSettings& preset, const CommandLine& line) {
    const ProcessOptions& options = line.process;
    std::vector<Job> jobs = PlanJobs(options);
    const unsigned cores = UsableCores();
    const size_t workers =
        std::min({jobs.size(), options.jobs > 0 ? static_cast<size_t>(options.jobs) : cores,
                  static_cast<size_t>(kMaxJobs)});

    OverallProgress overall(!options.quiet, TotalFrames(jobs, preset, options.tail),
                            static_cast<int>(jobs.size()));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::future<void> commit;
        for (size_t index; (index = next.fetch_add(1)) < jobs.size();) {
            // Once fewer files are left to start than there are workers, workers fall idle: the
            // last files may share out their channels over the cores those leave.
            const size_t filesAtOnce = std::min(workers, jobs.size() - index);
            RunJob(library, preset, options, static_cast<int>(filesAtOnce), jobs[index], overall,
                   commit);
        }
        if (commit.valid()) commit.get();
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    overall.Finish();

    size_t failed = 0;
    for (const Job& job : jobs) {
        if (job.result) {
            if (!job.result->warning.empty()) Warn(job.result->warning);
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
        std::printf("%zu of %zu %s written to %s with %s, %zu at a time\n", jobs.size() - failed,
                    jobs.size(), jobs.size() == 1 ? "file" : "files", options.outputFolder.c_str(),
                    ParametersText(ViewParameters(preset)).c_str(), workers);
    }
    if (failed == 0) return 0;
    if (failed == jobs.size()) {
        std::fprintf(
            stderr, "vibrato-host: %s failed; nothing was written\n",
            jobs.size() == 1 ? "the file" : ("all " + std::to_string(failed) + " files").c_str());
    } else {
        std::fprintf(stderr, "vibrato-host: %zu of %zu files failed; the others were written\n",
                     failed, jobs.size());
    }
    return 1;
}

}  // namespace host
