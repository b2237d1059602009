// A stand-in for libFuzzer's main, so the targets build and run with any
// compiler: it feeds LLVMFuzzerTestOneInput every file (or every file in a
// folder) named on the command line, then pseudo-random inputs from a fixed
// seed, so a run can be repeated exactly.
//
//   fuzz_x [-runs=N] [-max_len=M] [-seed=S] [-timeout=SECONDS] [file-or-folder ...]
//
// FUZZ_RUNS, FUZZ_MAX_LEN, FUZZ_SEED and FUZZ_TIMEOUT in the environment set
// the same figures; the command line wins. A crash, a sanitizer report or an
// input that runs longer than the timeout ends the process, as under
// libFuzzer; otherwise it prints one line and returns 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::uint64_t Number(const char* text, std::uint64_t fallback) {
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  return (end != nullptr && *end == '\0') ? value : fallback;
}

bool Option(std::string_view arg, std::string_view name, std::uint64_t& value) {
  if (!arg.starts_with(name)) return false;
  const std::string rest(arg.substr(name.size()));
  value = Number(rest.c_str(), value);
  return true;
}

std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint64_t timeoutSeconds = 25;

// A hang is a failure too; the alarm's handler may only use what is safe in
// a signal handler.
extern "C" void OnTimeout(int) {
  static const char message[] = "fuzz: an input ran longer than the timeout\n";
  (void)!write(2, message, sizeof message - 1);
  std::abort();
}

void Run(const std::vector<std::uint8_t>& input) {
  // libFuzzer hands over a buffer of exactly the input's size; a copy of
  // that size lets AddressSanitizer see a read past the end.
  auto copy = std::make_unique<std::uint8_t[]>(input.size());
  std::copy(input.begin(), input.end(), copy.get());
  alarm(static_cast<unsigned>(timeoutSeconds));
  LLVMFuzzerTestOneInput(copy.get(), input.size());
  alarm(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  std::uint64_t runs = Number(std::getenv("FUZZ_RUNS"), 5000);
  std::uint64_t maxLen = Number(std::getenv("FUZZ_MAX_LEN"), 4096);
  std::uint64_t seed = Number(std::getenv("FUZZ_SEED"), 20040105);
  timeoutSeconds = Number(std::getenv("FUZZ_TIMEOUT"), timeoutSeconds);
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (Option(arg, "-runs=", runs) || Option(arg, "-max_len=", maxLen) || Option(arg, "-seed=", seed) ||
        Option(arg, "-timeout=", timeoutSeconds))
      continue;
    if (arg.starts_with("-")) continue;  // other libFuzzer flags mean nothing here
    const std::filesystem::path path(arg);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else {
      inputs.push_back(path);
    }
  }

  std::signal(SIGALRM, OnTimeout);
  std::size_t files = 0;
  for (const auto& path : inputs) {
    if (!std::filesystem::is_regular_file(path)) {
      std::fprintf(stderr, "fuzz: cannot read %s\n", path.string().c_str());
      return 2;
    }
    Run(ReadWhole(path));
    ++files;
  }

  std::mt19937_64 random(seed);
  std::vector<std::uint8_t> input;
  for (std::uint64_t n = 0; n < runs; ++n) {
    // Short inputs are the interesting ones more often than not.
    const std::uint64_t cap = (random() % 4 == 0) ? maxLen : maxLen / 16;
    input.resize(cap == 0 ? 0 : random() % (cap + 1));
    for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
    Run(input);
  }

  std::printf("fuzz: %s: %zu file inputs and %llu random inputs (seed %llu, max_len %llu): no failure\n",
              argc > 0 ? std::filesystem::path(argv[0]).filename().string().c_str() : "target", files,
              static_cast<unsigned long long>(runs), static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(maxLen));
  return 0;
}
