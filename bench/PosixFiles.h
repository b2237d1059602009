// The benchmarks' files: real ones in the current directory, through the
// file seam the program reads by.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "winapi/WinApi.h"

namespace bench {

class TPosixFiles final : public winapi::IFileApi {
 public:
  long Open(const std::string& name, winapi::FileOpen mode, winapi::HFile* file) override {
    const int flags = mode == winapi::FileOpen::Read     ? O_RDONLY
                      : mode == winapi::FileOpen::Append ? O_WRONLY | O_APPEND
                      : mode == winapi::FileOpen::Create ? O_WRONLY | O_CREAT | O_EXCL
                      : mode == winapi::FileOpen::Shared ? O_RDWR | O_CREAT
                                                          : O_WRONLY | O_CREAT | O_TRUNC;
    const int fd = ::open(name.c_str(), flags, 0644);
    if (fd < 0) {
      *file = winapi::kInvalidFile;
      if (errno == EEXIST) return winapi::kErrorFileExists;
      return errno == ENOENT ? winapi::kErrorFileNotFound : winapi::kErrorAccessDenied;
    }
    *file = fd;
    return 0;
  }
  long Write(winapi::HFile file, const void* data, std::size_t size) override {
    return ::write(static_cast<int>(file), data, size) == static_cast<ssize_t>(size) ? 0 : winapi::kErrorDiskFull;
  }
  long Read(winapi::HFile file, void* data, std::size_t size, std::size_t* got) override {
    const ssize_t n = ::read(static_cast<int>(file), data, size);
    if (n < 0) return winapi::kErrorAccessDenied;
    *got = static_cast<std::size_t>(n);
    return 0;
  }
  long Flush(winapi::HFile) override { return 0; }
  long Close(winapi::HFile file) override { return ::close(static_cast<int>(file)) == 0 ? 0 : winapi::kErrorInvalidHandle; }
  bool Exists(const std::string& name) override {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
  }
  bool ReadOnly(const std::string&) override { return false; }
  long Delete(const std::string& name) override { return ::unlink(name.c_str()) == 0 ? 0 : winapi::kErrorFileNotFound; }
  long Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : winapi::kErrorAccessDenied;
  }
};

}  // namespace bench
