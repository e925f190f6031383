#include "kit/trace/printer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>

#include "kit/i18n/i18n.hpp"

namespace kit::trace {
namespace {

// A line logger: no prefix, no date, one lock around each write.
class LineLogger : public PrinterCloser {
 public:
  void Print(std::string_view text) override {
    if (!text.empty() && text.back() == '\n') {
      emit(text);
    } else {
      emit(std::string(text) + "\n");
    }
  }
  void Println(std::string_view text) override { emit(std::string(text) + "\n"); }

 protected:
  virtual void write(std::string_view text) = 0;

 private:
  void emit(std::string_view text) {
    std::lock_guard<std::mutex> guard(mutex_);
    write(text);
  }
  std::mutex mutex_;
};

class StreamLogger : public LineLogger {
 public:
  explicit StreamLogger(std::ostream& stream) : stream_(stream) {}
  void Close() override { stream_.flush(); }

 protected:
  void write(std::string_view text) override {
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream_.flush();
  }

 private:
  std::ostream& stream_;
};

class FileLogger : public LineLogger {
 public:
  explicit FileLogger(int fd) : fd_(fd) {}
  ~FileLogger() override { Close(); }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 protected:
  void write(std::string_view text) override {
    while (fd_ >= 0 && !text.empty()) {
      ssize_t written = ::write(fd_, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // write failures of the trace are ignored
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

 private:
  int fd_;
};

std::mutex& loggerLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<Printer>& currentLogger() {
  static std::shared_ptr<Printer> logger = std::make_shared<NullLogger>();
  return logger;
}

// The system's error text in the platform's style: "no such file or directory".
std::string errorText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

std::shared_ptr<PrinterCloser> NewStdLogger(Environment& env) {
  return std::make_shared<StreamLogger>(env.Err());
}

std::shared_ptr<PrinterCloser> NewFileLogger(Environment& env, std::string_view path) {
  std::string file(path);
  int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) return std::make_shared<FileLogger>(fd);
  std::string error = "open " + file + ": " + errorText(errno);
  auto logger = NewStdLogger(env);
  logger->Print(i18n::T("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                        {{"Path", file}, {"Error", error}}));
  return logger;
}

std::shared_ptr<Printer> NewLogger(Environment& env, std::string_view traceSetting) {
  std::string lower(traceSetting);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::shared_ptr<Printer> logger;
  if (lower.empty() || lower == "false") {
    logger = std::make_shared<NullLogger>();
  } else if (lower == "true") {
    logger = NewStdLogger(env);
  } else {
    logger = NewFileLogger(env, traceSetting);
  }
  SetLogger(logger);
  return logger;
}

std::shared_ptr<Printer> Logger() {
  std::lock_guard<std::mutex> guard(loggerLock());
  return currentLogger();
}

void SetLogger(std::shared_ptr<Printer> printer) {
  std::lock_guard<std::mutex> guard(loggerLock());
  currentLogger() = printer ? std::move(printer) : std::make_shared<NullLogger>();
}

}  // namespace kit::trace
