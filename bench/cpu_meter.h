// CPU time over stretches of a run: of this process (all its threads) and,
// when BENCH_SERVER_PID names it, of the display's server, which does the
// other half of presenting. With BENCH_STRETCH_LOG naming a file, each
// stretch is also written there as
//   stretch START_NS STOP_NS PROCESS_CPU_NS SERVER_CPU_NS
// (monotonic clock; the server's 0 when none is named), for floor_bench.py
// to hold one program's stretches against another's.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

inline std::int64_t process_cpu_ns() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ns = [](const timeval& t) { return t.tv_sec * 1'000'000'000LL + t.tv_usec * 1000LL; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// The CPU time of all the threads of another process, in nanoseconds, as the
// scheduler counts it (exact, where /proc/PID/stat counts in ticks).
inline std::int64_t server_cpu_ns(const std::string& pid) {
  std::int64_t total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
    std::int64_t ns = 0;
    if (std::ifstream(task.path() / "schedstat") >> ns) total += ns;
  }
  return total;
}

class CpuMeter {
 public:
  CpuMeter() {
    const char* pid = std::getenv("BENCH_SERVER_PID");
    if (pid != nullptr) server_ = pid;
    const char* log = std::getenv("BENCH_STRETCH_LOG");
    if (log != nullptr) log_ = std::fopen(log, "w");
  }
  ~CpuMeter() {
    if (log_ != nullptr) std::fclose(log_);
  }
  CpuMeter(const CpuMeter&) = delete;
  CpuMeter& operator=(const CpuMeter&) = delete;

  void start(std::int64_t now) {
    if (running_) return;
    running_ = true;
    at_ = {now, process_cpu_ns(), server_.empty() ? 0 : server_cpu_ns(server_)};
  }
  void stop(std::int64_t now) {
    if (!running_) return;
    running_ = false;
    const std::int64_t cpu = process_cpu_ns() - at_.cpu;
    const std::int64_t server = server_.empty() ? 0 : server_cpu_ns(server_) - at_.server;
    cpu_ += cpu;
    real_ += now - at_.real;
    if (log_ != nullptr) {
      std::fprintf(log_, "stretch %lld %lld %lld %lld\n", static_cast<long long>(at_.real),
                   static_cast<long long>(now), static_cast<long long>(cpu),
                   static_cast<long long>(server));
      std::fflush(log_);
    }
  }
  // This process's CPU over the stretches, in percent of one core.
  double percent() const {
    return real_ > 0 ? 100.0 * static_cast<double>(cpu_) / static_cast<double>(real_) : 0;
  }

 private:
  struct Reading {
    std::int64_t real = 0, cpu = 0, server = 0;
  };
  std::string server_;
  std::FILE* log_ = nullptr;
  bool running_ = false;
  Reading at_;
  std::int64_t cpu_ = 0, real_ = 0;
};

}  // namespace bench
