// The converter against a plain copy of the same file through 64 KiB and 512-byte system calls,
// and its peak memory for a small and a large input.
//   kolvarin_bench [--megabytes=N] [--folder=PATH] [--buffer-kib=N] [google benchmark flags]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchData.h"
#include "ConversionCommand.h"
#include "ConvertRecords.h"
#include "SafeOutput.h"
#include "TestSwitches.h"

namespace {

namespace fs = std::filesystem;
using kolvarin::TextStream;

struct Files {
  fs::path dir;
  std::string definition;
  std::string data;
  std::string smallData;
  std::string output;
};

Files& TheFiles() {
  static Files files;
  return files;
}

// What the window does with each progress report: a look at the clock, and rarely more.
class ClockWatcher : public TextStream::Watcher {
 public:
  bool GoOn(std::uint64_t bytesRead) override {
    if (std::chrono::steady_clock::now() - last_ >= std::chrono::milliseconds(50)) {
      last_ = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(bytesRead);
    }
    return true;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

void Convert(const std::string& dataPath, TextStream::Watcher* watcher = nullptr) {
  const auto data = TextStream::OpenRead(dataPath);
  const auto definition = TextStream::OpenRead(TheFiles().definition);
  const auto output = TextStream::OpenWrite(TheFiles().output);
  if (!data || !definition || !output) std::abort();
  data->Watch(watcher);
  if (kolvarin::ConvertRecords(*data, *output, *definition, ',') != 0 || !output->Flush()) {
    std::abort();
  }
}

// A window that chooses the files at once and waits for each job as a real one would, looking
// at it now and then.
class CommandWindow : public kolvarin::MainWindowPort, public kolvarin::JobRunner {
 public:
  explicit CommandWindow(std::string data) : data_(std::move(data)) {}
  std::string MethodText() const override { return "sas->csv"; }
  std::string DataFilePath() const override { return data_; }
  std::string DefinitionFilePath() const override { return TheFiles().definition; }
  void ShowDataFilePath(const std::string&) override {}
  void ShowDefinitionFilePath(const std::string&) override {}
  std::optional<std::string> RunOpenDialog(std::string_view, const std::string&) override {
    return std::nullopt;
  }
  void SetSaveDialogFor(const kolvarin::ConversionMethod&) override {}
  bool RunSaveDialog() override { return true; }
  std::string SavePath() const override { return TheFiles().output; }
  void ShowMessage(std::string_view text) override {
    if (text != kolvarin::messages::kComplete) std::abort();
    completed_ = true;
  }
  void ShowAboutBox() override {}
  void SetBusy(bool) override {}
  void OpenProgressWindow() override {}
  void ShowProgress(const kolvarin::ProgressDisplay&) override {}
  bool StopAskedInProgressWindow() const override { return false; }
  void CloseProgressWindow() override {}
  void HandleEventsFor(std::chrono::milliseconds) override {}
  void CloseWindow() override {}
  bool RunJob(kolvarin::Job::Work work) override {
    const auto job = kolvarin::Job::Start(std::move(work));
    while (!job->WaitFor(std::chrono::milliseconds(20))) benchmark::DoNotOptimize(job->Done());
    return true;
  }
  bool Leaving() const override { return false; }
  bool Completed() const { return completed_; }

 private:
  std::string data_;
  bool completed_ = false;
};

// The command's own path through its jobs: the inputs opened by one, then the output written to a
// temporary file that replaces the old one, converted and committed (synced and renamed) by
// another, then the inputs closed by a third.
void ConvertThroughJob(const std::string& dataPath) {
  CommandWindow window(dataPath);
  kolvarin::RunConversionCommand(window, window);
  if (!window.Completed()) std::abort();
}

// The same conversion written in place, with the same sync at its end.
void ConvertInPlaceSynced(const std::string& dataPath) {
  const auto data = TextStream::OpenRead(dataPath);
  const auto definition = TextStream::OpenRead(TheFiles().definition);
  const auto output = TextStream::OpenWrite(TheFiles().output);
  if (!data || !definition || !output) std::abort();
  if (kolvarin::ConvertRecords(*data, *output, *definition, ',') != 0 || !output->Sync()) {
    std::abort();
  }
}

void Copy(std::size_t chunk) {
  const int in = ::open(TheFiles().data.c_str(), O_RDONLY);
  const int out = ::open(TheFiles().output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  std::vector<char> buffer(chunk);
  for (ssize_t n; (n = ::read(in, buffer.data(), chunk)) > 0;) {
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
  }
  ::close(in);
  ::close(out);
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(TheFiles().data)));
}

void BM_ConvertRecords(benchmark::State& state) {
  for (auto _ : state) Convert(TheFiles().data);
  SetBytes(state);
}

void BM_CommandPath(benchmark::State& state) {
  for (auto _ : state) ConvertThroughJob(TheFiles().data);
  SetBytes(state);
}

void BM_ConvertRecordsSynced(benchmark::State& state) {
  for (auto _ : state) ConvertInPlaceSynced(TheFiles().data);
  SetBytes(state);
}

void BM_ConvertRecordsWatched(benchmark::State& state) {
  ClockWatcher watcher;
  for (auto _ : state) Convert(TheFiles().data, &watcher);
  SetBytes(state);
}

void BM_Copy512(benchmark::State& state) {
  for (auto _ : state) Copy(512);
  SetBytes(state);
}

void BM_Copy64KiB(benchmark::State& state) {
  for (auto _ : state) Copy(64 * 1024);
  SetBytes(state);
}

// Repeated and interleaved, so that a busy moment of the machine does not favour one of them.
void Repeat(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(7);
}
void Configure(benchmark::internal::Benchmark* benchmark) { Repeat(benchmark->UseRealTime()); }
BENCHMARK(BM_Copy512)->Apply(Configure);
BENCHMARK(BM_ConvertRecords)->Apply(Configure);
BENCHMARK(BM_ConvertRecordsWatched)->Apply(Configure);
BENCHMARK(BM_CommandPath)->Apply(Configure);
BENCHMARK(BM_ConvertRecordsSynced)->Apply(Configure);
BENCHMARK(BM_Copy64KiB)->Apply(Configure);

// Peak resident memory of a child process that converts `dataPath`, in KiB.
long PeakMemoryOfConversion(const std::string& dataPath) {
  const pid_t child = ::fork();
  if (child == 0) {
    Convert(dataPath);
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

// Prints the console table, then the converter's median time against the copies'.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto convert = seconds_.find("BM_ConvertRecords");
    const auto copy = seconds_.find("BM_Copy64KiB");
    const auto smallCopy = seconds_.find("BM_Copy512");
    if (convert != seconds_.end() && copy != seconds_.end()) {
      std::printf("converter / 64 KiB copy, medians: %.3f (target: at most 1.5)\n",
                  convert->second / copy->second);
    }
    if (convert != seconds_.end() && smallCopy != seconds_.end()) {
      std::printf("converter / 512-byte copy, medians: %.3f (for the record)\n",
                  convert->second / smallCopy->second);
    }
    const auto watched = seconds_.find("BM_ConvertRecordsWatched");
    if (convert != seconds_.end() && watched != seconds_.end()) {
      std::printf(
          "converter with the progress hook / without it, medians: %.3f (target: at most "
          "1.02)\n",
          watched->second / convert->second);
    }
    const auto command = seconds_.find("BM_CommandPath");
    const auto inPlace = seconds_.find("BM_ConvertRecordsSynced");
    if (inPlace != seconds_.end() && command != seconds_.end()) {
      std::printf(
          "whole command path through its jobs (open, convert on the worker, sync, rename, close) "
          "/ "
          "ConvertRecords writing in place and syncing, medians: %.3f (target: at most 1.02)\n",
          command->second / inPlace->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = 200;
  std::string folder = "/tmp";
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--megabytes=", 12) == 0) {
      megabytes = std::strtoull(argv[i] + 12, nullptr, 10);
    } else if (std::strncmp(argv[i], "--folder=", 9) == 0) {
      folder = argv[i] + 9;  // /dev/shm, say, to time without a disk
    } else if (std::strncmp(argv[i], "--buffer-kib=", 13) == 0) {
      // To choose the streams' block size by measurement.
      kolvarin::testing::UseStreamBufferSize(std::strtoull(argv[i] + 13, nullptr, 10) * 1024);
    } else {
      rest.push_back(argv[i]);
    }
  }
  // Interleave the repetitions unless told otherwise.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  rest.insert(rest.begin() + 1, interleave.data());
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());

  Files& files = TheFiles();
  std::string pattern = folder + "/kolvarin-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  files.dir = pattern;
  files.definition = (files.dir / "layout.def").string();
  files.data = (files.dir / "data.dat").string();
  files.smallData = (files.dir / "small.dat").string();
  files.output = (files.dir / "out.csv").string();
  if (FILE* def = std::fopen(files.definition.c_str(), "wb")) {
    std::fputs(kolvarin::bench::kDefinitionLine, def);
    std::fclose(def);
  }
  std::printf("generating %llu MB of data in %s\n", static_cast<unsigned long long>(megabytes),
              pattern.c_str());
  kolvarin::bench::WriteData(files.data, megabytes << 20);
  kolvarin::bench::WriteData(files.smallData, (megabytes << 20) / 10);

  std::printf("peak memory converting %llu MB: %ld KiB; %llu MB: %ld KiB\n",
              static_cast<unsigned long long>(megabytes / 10),
              PeakMemoryOfConversion(files.smallData), static_cast<unsigned long long>(megabytes),
              PeakMemoryOfConversion(files.data));

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(files.dir);
  return 0;
}
