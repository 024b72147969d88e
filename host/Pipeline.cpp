// SPDX-License-Identifier: ISC
#include "host/Pipeline.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/AudioFiles.h"
#include "host/BlockQueue.h"
#include "host/Errors.h"
#include "host/IntegerSamples.h"

namespace host {

namespace {
// A chunk is a whole number of blocks of about this many frames: large enough that the queues
// cost nothing per frame, small enough that the pipeline's memory stays a few MiB.
constexpr int64_t kChunkTargetFrames = 16384;
// One chunk being read, one processed, one written, and one to spare.
constexpr size_t kChunkCount = 4;
// Samples written between two write-behind hints: 8 MiB of float samples, about a fifth of a
// second of disk at the speeds of today's drives.
constexpr int64_t kWriteBehindSamples = int64_t{2} << 20;

// Sample buffers are left uninitialised: everything read from them was written first (the reader
// writes each block that a lane will read, silence included), and a short file then costs no
// zeroing of, nor page faults for, the part of its chunks it never reaches.
using Samples = std::unique_ptr<float[]>;

struct Chunk {
    Samples samples;       // planar: channel c starts at c * capacity
    int64_t frames = 0;    // input frames held; the rest of each channel is silence
    int64_t produced = 0;  // frames the plug-in reported valid
    bool last = false;     // nothing follows this chunk
    // Lanes still processing the chunk; the one that brings it to 0 hands it to the writer.
    std::atomic<int> lanesLeft{0};
};

// Where the read callback finds the input of the block being processed: the chunk's channels
// and the next frame not yet delivered.
struct Delivery {
    float* channel[kMaxChannels] = {};
    int channels = 0;
    int64_t next = 0;
    int64_t end = 0;
};

// One record and the channels it processes, with what its audio thread alone touches.
struct Lane {
    Lane(EffectSettings* laneRecord, int first, int count)
        : record(laneRecord), firstChannel(first), filled(kChunkCount) {
        delivery.channels = count;
        block.channels.resize(count);
    }
    EffectSettings* record;
    int firstChannel;
    BlockQueue<Chunk> filled;  // reader -> this lane
    StreamBlock block{};
    Delivery delivery;
};

// The read callback. The host hands ProcessStream blocks that address the chunk itself, so the
// input is normally in place already; a block elsewhere gets it copied.
uint32_t DeliverInput(intptr_t context, StreamBlock* block) {
    Delivery& delivery = *reinterpret_cast<Delivery*>(context);
    const int64_t wanted = std::max<int64_t>(block->frameCount, 0);
    const int64_t count = std::clamp<int64_t>(delivery.end - delivery.next, 0, wanted);
    const size_t channels = std::min<size_t>(block->channels.size(), delivery.channels);
    for (size_t c = 0; c < channels; ++c) {
        float* target = block->channels[c];
        const float* source = delivery.channel[c] + delivery.next;
        if (target == source) continue;
        std::memmove(target, source, count * sizeof(float));
        std::memset(target + count, 0, (wanted - count) * sizeof(float));
    }
    delivery.next += count;
    return static_cast<uint32_t>(count);
}

// Moves `frames` frames between the interleaved layout of files and the planar layout of
// chunks (channel c at planar + c * stride), in the direction `toPlanar`. Stereo, the common case,
// goes four frames at a time through vector shuffles: the reader and the writer each move every
// sample of the stream once, and the scalar loop cost them more than the file I/O itself.
template <int Channels, bool toPlanar>
void Transpose(float* planar, int64_t stride, float* interleaved, int64_t frames) {
    int64_t f = 0;
    if constexpr (Channels == 2) {
        typedef float Float4 __attribute__((vector_size(16)));
        float* left = planar;
        float* right = planar + stride;
        for (; f + 4 <= frames; f += 4) {
            Float4 a, b;
            if constexpr (toPlanar) {
                std::memcpy(&a, interleaved + 2 * f, sizeof a);
                std::memcpy(&b, interleaved + 2 * f + 4, sizeof b);
                const Float4 l = __builtin_shufflevector(a, b, 0, 2, 4, 6);
                const Float4 r = __builtin_shufflevector(a, b, 1, 3, 5, 7);
                std::memcpy(left + f, &l, sizeof l);
                std::memcpy(right + f, &r, sizeof r);
            } else {
                Float4 l, r;
                std::memcpy(&l, left + f, sizeof l);
                std::memcpy(&r, right + f, sizeof r);
                a = __builtin_shufflevector(l, r, 0, 4, 1, 5);
                b = __builtin_shufflevector(l, r, 2, 6, 3, 7);
                std::memcpy(interleaved + 2 * f, &a, sizeof a);
                std::memcpy(interleaved + 2 * f + 4, &b, sizeof b);
            }
        }
    }
    for (; f < frames; ++f) {
        for (int c = 0; c < Channels; ++c) {
            if constexpr (toPlanar) {
                planar[c * stride + f] = interleaved[f * Channels + c];
            } else {
                interleaved[f * Channels + c] = planar[c * stride + f];
            }
        }
    }
}

// Calls `run` with `channels` (1 to kMaxChannels) as a compile-time constant, so that the inner
// loops have a constant stride.
template <typename Run, int... counts>
void WithChannelCount(int channels, Run&& run, std::integer_sequence<int, counts...>) {
    const auto runIf = [&](auto count) {
        if (channels == count) run(count);
    };
    (runIf(std::integral_constant<int, counts + 1>{}), ...);
}
template <typename Run>
void WithChannelCount(int channels, Run&& run) {
    WithChannelCount(channels, run, std::make_integer_sequence<int, kMaxChannels>{});
}

class Pipeline {
  public:
    Pipeline(const PluginLibrary& library, std::span<EffectSettings* const> records, SNDFILE* in,
             SNDFILE* out, const PipelineSettings& settings, Progress& progress,
             const std::string& outputName)
        : library_(library),
          in_(in),
          out_(out),
          settings_(settings),
          progress_(progress),
          outputName_(outputName),
          capacity_(ChunkCapacity(settings.blockFrames)),
          chunks_(kChunkCount),
          free_(kChunkCount),
          processed_(kChunkCount) {
        const int laneCount = static_cast<int>(records.size());
        if (laneCount < 1 || laneCount > settings.channels) {
            throw HostError("the pipeline needs between 1 and " +
                            std::to_string(settings.channels) + " records, one per lane");
        }
        for (int k = 0; k < laneCount; ++k) {
            const int first = k * settings.channels / laneCount;
            const int end = (k + 1) * settings.channels / laneCount;
            lanes_.emplace_back(records[k], first, end - first);
        }
        for (Chunk& chunk : chunks_) {
            chunk.samples.reset(new float[static_cast<size_t>(capacity_ * settings.channels)]);
            free_.Push(&chunk);
        }
        // A single channel is read and written straight from its chunk.
        if (settings.channels > 1) {
            readScratch_.reset(new float[static_cast<size_t>(PieceFrames() * settings.channels)]);
            writeScratch_.reset(new float[static_cast<size_t>(PieceFrames() * settings.channels)]);
        }
        if (settings.integerBits > 0) {
            integer_.emplace(settings.integerBits, settings.dither);
            integerScratch_.reset(
                new int32_t[static_cast<size_t>(PieceFrames() * settings.channels)]);
        }
    }

    PipelineResult Run() {
        std::vector<std::thread> threads;
        try {
            threads.emplace_back([this] { Guarded([this] { ReadLoop(); }); });
            threads.emplace_back([this] { Guarded([this] { WriteLoop(); }); });
            for (size_t k = 1; k < lanes_.size(); ++k) {
                threads.emplace_back([this, k] { Guarded([this, k] { ProcessLoop(lanes_[k]); }); });
            }
            ProcessLoop(lanes_.front());
        } catch (...) {
            Fail(std::current_exception());
        }
        for (std::thread& thread : threads) thread.join();
        if (!failure_.empty()) throw HostError(failure_);
        return result_;
    }

  private:
    static int64_t ChunkCapacity(int32_t blockFrames) {
        const int64_t blocks = std::max<int64_t>(1, kChunkTargetFrames / blockFrames);
        return blocks * blockFrames;
    }

    float* ChannelOf(Chunk& chunk, int c) { return chunk.samples.get() + c * capacity_; }

    template <typename Loop>
    void Guarded(Loop&& loop) {
        try {
            loop();
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    void Fail(std::exception_ptr error) {
        {
            std::lock_guard lock(failureMutex_);
            if (failure_.empty()) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    failure_ = e.what();
                } catch (...) {
                    failure_ = "processing failed";
                }
            }
        }
        free_.Close();
        for (Lane& lane : lanes_) lane.filled.Close();
        processed_.Close();
    }

    // Fills chunks with the input, then with the tail of silence.
    void ReadLoop() {
        const int channels = settings_.channels;
        int64_t tailLeft = settings_.tailFrames;
        bool inputEnded = false;
        while (Chunk* chunk = free_.Pop()) {
            chunk->frames = 0;
            if (!inputEnded) {
                chunk->frames = ReadInto(*chunk);
                inputEnded = chunk->frames < capacity_;
                result_.inputFrames += chunk->frames;
            }
            const int64_t silence = inputEnded ? std::min(tailLeft, capacity_ - chunk->frames) : 0;
            tailLeft -= silence;
            // Silence after the input, up to the end of the last block that the lanes process
            // (they take whole blocks).
            const int64_t blocks = settings_.blockFrames;
            const int64_t processedEnd = (chunk->frames + silence + blocks - 1) / blocks * blocks;
            for (int c = 0; c < channels; ++c) {
                std::fill(ChannelOf(*chunk, c) + chunk->frames, ChannelOf(*chunk, c) + processedEnd,
                          0.0f);
            }
            chunk->frames += silence;
            const bool last = inputEnded && tailLeft == 0;
            chunk->last = last;
            chunk->lanesLeft.store(static_cast<int>(lanes_.size()), std::memory_order_relaxed);
            for (Lane& lane : lanes_) {
                if (!lane.filled.Push(chunk)) return;
            }
            if (last) return;
        }
    }

    // Files are read and written in pieces of at most this many frames, so that the interleaved
    // scratch buffers stay small whatever the block size.
    int64_t PieceFrames() const { return std::min(capacity_, kChunkTargetFrames); }

    int64_t ReadInto(Chunk& chunk) {
        const int channels = settings_.channels;
        int64_t frames = 0;
        while (frames < capacity_) {
            float* target = channels == 1 ? chunk.samples.get() + frames : readScratch_.get();
            const sf_count_t got =
                sf_readf_float(in_, target, std::min(capacity_ - frames, PieceFrames()));
            if (got <= 0) break;
            if (channels > 1) {
                WithChannelCount(channels, [&](auto count) {
                    Transpose<count(), true>(chunk.samples.get() + frames, capacity_, target, got);
                });
            }
            frames += got;
        }
        if (sf_error(in_) != SF_ERR_NO_ERROR) {
            throw HostError("reading the input failed: " + SndfileReason(in_));
        }
        return frames;
    }

    // A lane's audio thread: its channels of every chunk through ProcessStream, block after
    // block.
    void ProcessLoop(Lane& lane) {
        const EntryPoints& api = library_.api();
        api.setStreamCallBack(&DeliverInput, reinterpret_cast<intptr_t>(&lane.delivery),
                              lane.record);
        Delivery& delivery = lane.delivery;
        StreamBlock& block = lane.block;
        const int32_t blockFrames = settings_.blockFrames;
        while (Chunk* chunk = lane.filled.Pop()) {
            for (int c = 0; c < delivery.channels; ++c) {
                delivery.channel[c] = ChannelOf(*chunk, lane.firstChannel + c);
            }
            delivery.end = chunk->frames;
            for (int64_t first = 0; first < chunk->frames; first += blockFrames) {
                for (int c = 0; c < delivery.channels; ++c) {
                    block.channels[c] = delivery.channel[c] + first;
                }
                block.frameCount = blockFrames;
                block.framesRead = 0;
                delivery.next = first;
                const int64_t delivered = std::min<int64_t>(blockFrames, chunk->frames - first);
                const int64_t valid = api.processStream(&block, lane.record);
                if (valid < delivered) {
                    throw HostError("the plug-in returned " + std::to_string(valid) +
                                    " frames for a block of " + std::to_string(delivered));
                }
            }
            // Read before the count drops: once every lane is done, the writer and then the
            // reader may reuse the chunk.
            const bool last = chunk->last;
            if (chunk->lanesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                chunk->produced = chunk->frames;
                if (!processed_.Push(chunk)) return;
            }
            if (last) return;
        }
    }

    void WriteLoop() {
        while (Chunk* chunk = processed_.Pop()) {
            if (settings_.maxOutputFrames >= 0 &&
                result_.outputFrames + chunk->produced > settings_.maxOutputFrames) {
                throw HostError("cannot write " + outputName_ +
                                ": the output passes the most audio its container can count in "
                                "its header; choose one without that limit, e.g. --format w64");
            }
            for (int64_t first = 0; first < chunk->produced; first += PieceFrames()) {
                WritePiece(*chunk, first, std::min(chunk->produced - first, PieceFrames()));
            }
            result_.outputFrames += chunk->produced;
            WriteBehind(chunk->produced);
            progress_.Update(result_.outputFrames);
            const bool last = chunk->last;
            if (!free_.Push(chunk) || last) return;
        }
    }

    // Every few MiB, the written pages go to the disk while the pipeline runs on, instead of
    // all at once in the final flush. A hint only: a failure here is met again by that flush.
    void WriteBehind(int64_t frames) {
        if (settings_.writeBehindFd < 0) return;
        unflushedSamples_ += frames * settings_.channels;
        if (unflushedSamples_ < kWriteBehindSamples) return;
        unflushedSamples_ = 0;
        sync_file_range(settings_.writeBehindFd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    void WritePiece(Chunk& chunk, int64_t first, int64_t frames) {
        float* source = chunk.samples.get() + first;
        if (const std::vector<int>& sources = settings_.outputChannelSources; !sources.empty()) {
            // Only Ogg outputs and inputs of 3 to 8 channels come here: the plain loop will do.
            float* target = writeScratch_.get();
            const size_t channels = sources.size();
            for (int64_t f = 0; f < frames; ++f) {
                for (size_t c = 0; c < channels; ++c) {
                    target[f * channels + c] = source[sources[c] * capacity_ + f];
                }
            }
            source = target;
        } else if (settings_.channels > 1) {
            WithChannelCount(settings_.channels, [&](auto count) {
                Transpose<count(), false>(source, capacity_, writeScratch_.get(), frames);
            });
            source = writeScratch_.get();
        }
        errno = 0;
        const sf_count_t written =
            integer_
                ? (integer_->Convert(source, integerScratch_.get(), frames * settings_.channels),
                   sf_writef_int(out_, integerScratch_.get(), frames))
                : sf_writef_float(out_, source, frames);
        if (written != frames) {
            throw HostError("cannot write " + outputName_ + ": " + WriteFailureReason(out_, errno));
        }
    }

    const PluginLibrary& library_;
    SNDFILE* in_;
    SNDFILE* out_;
    const PipelineSettings settings_;
    Progress& progress_;
    const std::string& outputName_;
    const int64_t capacity_;  // frames per channel of every chunk, a multiple of the block

    std::vector<Chunk> chunks_;
    BlockQueue<Chunk> free_;                     // writer -> reader
    std::deque<Lane> lanes_;                     // a deque: lanes hold queues, which do not move
    BlockQueue<Chunk> processed_;                // the lane that finishes a chunk -> writer
    Samples readScratch_;                        // the reader's interleaved piece
    Samples writeScratch_;                       // the writer's interleaved piece
    std::optional<IntegerSamples> integer_;      // for an integer output
    std::unique_ptr<int32_t[]> integerScratch_;  // the writer's piece as integers
    int64_t unflushedSamples_ = 0;               // the writer's: written since the last WriteBehind

    // Each field is written by one thread only and read after the joins.
    PipelineResult result_;
    std::mutex failureMutex_;
    std::string failure_;
};
}  // namespace

PipelineResult RunPipeline(const PluginLibrary& library, std::span<EffectSettings* const> lanes,
                           SNDFILE* in, SNDFILE* out, const PipelineSettings& settings,
                           Progress& progress, const std::string& outputName) {
    return Pipeline(library, lanes, in, out, settings, progress, outputName).Run();
}

}  // namespace host
