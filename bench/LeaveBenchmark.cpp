// How soon the window keeps its two promises while a conversion runs, over many runs on a real
// clock: a stop asked in the progress window is answered by its message, and a close ends the
// window, each within 1.5 s. The window's own drawing is left out (the end-to-end tests time the
// real programs); what is timed is the controller and its jobs: the job seeing the stop, throwing
// its output away and ending, and the window's thread hearing of it.
//   kolvarin_leave_bench [--folder=PATH] [google benchmark flags]
// The data is an 8 GiB file of holes, or a FIFO whose writer sends nothing; the output goes beside
// it, in memory (/dev/shm) unless told otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "MainWindowController.h"
#include "MainWindowPort.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string folderOption = "/dev/shm";

// The main window on a real clock: its event loop waits for the time asked or for a job's news,
// and the user's stop or close comes at a set moment after the press.
class RealTimePort : public kolvarin::MainWindowPort {
 public:
  enum class Act { kStop, kClose };
  RealTimePort(std::string data, std::string definition, std::string output, Act act,
               milliseconds after)
      : data_(std::move(data)),
        definition_(std::move(definition)),
        output_(std::move(output)),
        act_(act),
        after_(after) {}

  void Attach(kolvarin::MainWindowController& controller) { controller_ = &controller; }
  void Press() {
    pressed_ = Clock::now();
    controller_->Convert();
  }
  // From the stop or the close to the message or the window's end; nothing when neither came.
  std::optional<Clock::duration> Answer() const {
    if (!acted_ || !answered_) return std::nullopt;
    return *answered_ - *acted_;
  }
  std::string said;

  std::string MethodText() const override { return "sas->csv"; }
  std::string DataFilePath() const override { return data_; }
  std::string DefinitionFilePath() const override { return definition_; }
  void SetSaveDialogFor(const kolvarin::ConversionMethod&) override {}
  bool RunSaveDialog() override { return true; }
  std::string SavePath() const override { return output_; }
  void ShowMessage(std::string_view text) override {
    if (!answered_) answered_ = Clock::now();
    said = text;
  }
  void ShowDataFilePath(const std::string&) override {}
  void ShowDefinitionFilePath(const std::string&) override {}
  std::optional<std::string> RunOpenDialog(std::string_view, const std::string&) override {
    return std::nullopt;
  }
  void ShowAboutBox() override {}
  void SetBusy(bool) override {}
  void OpenProgressWindow() override {}
  void ShowProgress(const kolvarin::ProgressDisplay&) override {}
  bool StopAskedInProgressWindow() const override { return act_ == Act::kStop && acted_; }
  void CloseProgressWindow() override {}
  void HandleEventsFor(milliseconds time) override {
    {
      std::unique_lock lock(lock_);
      woken_.wait_for(lock, time, [this] { return news_; });
      news_ = false;
    }
    if (!acted_ && Clock::now() - pressed_ >= after_) {
      acted_ = Clock::now();
      if (act_ == Act::kClose) controller_->CloseRequested();
    }
  }
  void Wake() override {
    {
      const std::lock_guard lock(lock_);
      news_ = true;
    }
    woken_.notify_one();
  }
  void HideWindow() override {}
  void CloseWindow() override {
    if (!answered_) answered_ = Clock::now();
  }

 private:
  std::string data_, definition_, output_;
  Act act_;
  milliseconds after_;
  kolvarin::MainWindowController* controller_ = nullptr;
  Clock::time_point pressed_{};
  std::optional<Clock::time_point> acted_, answered_;
  std::mutex lock_;
  std::condition_variable woken_;
  bool news_ = false;
};

// A folder of its own with the definition, a data file of holes and a FIFO that never sends.
struct Place {
  fs::path dir;
  std::string definition, holes, fifo;
  int fifoWriter = -1;

  Place() {
    std::string pattern = folderOption + "/kolvarin-leave-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir = pattern;
    definition = (dir / "layout.def").string();
    holes = (dir / "holes.dat").string();
    fifo = (dir / "stalled.fifo").string();
    const int def = ::open(definition.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int data = ::open(holes.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (def < 0 || data < 0 || ::write(def, "36125\r\n", 7) != 7 ||
        ::ftruncate(data, off_t{8} << 30) != 0 || ::mkfifo(fifo.c_str(), 0600) != 0) {
      std::perror("the benchmark's files");
      std::exit(1);
    }
    ::close(def);
    ::close(data);
    fifoWriter = ::open(fifo.c_str(), O_RDWR);  // a writer that sends nothing
  }
  ~Place() {
    ::close(fifoWriter);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Place* place = nullptr;

void Answer(benchmark::State& state, const std::string& data, RealTimePort::Act act,
            const char* expected) {
  for (auto _ : state) {
    RealTimePort port(data, place->definition, (place->dir / "out.csv").string(), act,
                      milliseconds(700));
    kolvarin::MainWindowController controller(port);
    port.Attach(controller);
    port.Press();
    const auto answer = port.Answer();
    if (!answer || (expected != nullptr && port.said != expected)) {
      state.SkipWithError("no answer, or not the one expected");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*answer).count());
    // A job left behind at a close still holds its files: its end is not timed.
    while (kolvarin::Job::Running() > 0) std::this_thread::sleep_for(milliseconds(1));
  }
}

void StopToMessage(benchmark::State& state) {
  Answer(state, place->holes, RealTimePort::Act::kStop, "変換を中止しました");
}
void CloseDuringAConversion(benchmark::State& state) {
  Answer(state, place->holes, RealTimePort::Act::kClose, nullptr);
}
void CloseWhileAFifoStalls(benchmark::State& state) {
  Answer(state, place->fifo, RealTimePort::Act::kClose, nullptr);
}

double Slowest(const std::vector<double>& times) {
  return *std::max_element(times.begin(), times.end());
}

void Register(const char* name, void (*run)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, run)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(20)
      ->ComputeStatistics("max", Slowest)
      ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--folder=", 9) == 0) {
      folderOption = argv[i] + 9;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  Place files;
  place = &files;
  Register("StopToMessage", StopToMessage);
  Register("CloseDuringAConversion", CloseDuringAConversion);
  Register("CloseWhileAFifoStalls", CloseWhileAFifoStalls);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
