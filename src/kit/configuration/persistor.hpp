// One record in one file.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"

namespace kit::configuration {

// A record that can be written to and read from bytes. Unmarshal failures have
// kind Error::Kind::Decode.
class DataInterface {
 public:
  virtual ~DataInterface() = default;
  virtual Result<std::string> Marshal() = 0;
  virtual Status Unmarshal(std::string_view bytes) = 0;
};

class Persistor {
 public:
  // Receives the file's current bytes (nullopt when there is no file) and
  // returns the bytes to write, or nullopt to leave the file as it is.
  using Change =
      std::function<Result<std::optional<std::string>>(const std::optional<std::string>& current)>;

  virtual ~Persistor() = default;
  // True when a status query of the file succeeds.
  virtual bool Exists() const = 0;
  // Fills `data` from the file. A file that does not exist is created from
  // `data`. A file that cannot be read, or whose contents cannot be decoded, is
  // left alone and the error returned (decode errors with kind Decode, naming
  // the file).
  virtual Status Load(DataInterface& data) = 0;
  // Writes `data` over the file.
  virtual Status Save(DataInterface& data) = 0;
  // Read-modify-write under a lock shared with every other process that
  // updates this file, so no update is lost between the read and the write.
  // A Decode error returned by `change` comes back naming the file.
  virtual Status Update(const Change& change) = 0;
  // As Update, but the write may still be finishing (synced, renamed, the
  // lock released) when it returns, so the caller's next step overlaps it.
  // Its outcome is FinishWrites's.
  virtual Status UpdateAside(const Change& change) { return Update(change); }
  // Waits for a write UpdateAside left finishing and returns how it ended.
  virtual Status FinishWrites() { return {}; }
};

// Keeps the record in `filePath`. Its directory is created (mode 0700) when
// missing. Updates hold the lock of that directory (DirectoryLock) from the
// read to the write, and replace the file atomically through the
// environment's writer: synced, a link at the path followed, a new file with
// mode 0600, a replaced one keeping its owner and mode. A file that is not a
// regular file, or is too large, is an error and never written over.
// UpdateAside hands the write and the lock to the environment's RunAside;
// every other call waits for that write first, so each sees the file as it
// left it.
class DiskPersistor final : public Persistor {
 public:
  DiskPersistor(std::string filePath, Environment& env)
      : filePath_(std::move(filePath)), env_(env) {}
  ~DiskPersistor() override;
  DiskPersistor(const DiskPersistor&) = delete;
  DiskPersistor& operator=(const DiskPersistor&) = delete;
  const std::string& FilePath() const { return filePath_; }

  bool Exists() const override;
  Status Load(DataInterface& data) override;
  Status Save(DataInterface& data) override;
  Status Update(const Change& change) override;
  Status UpdateAside(const Change& change) override;
  Status FinishWrites() override;

 private:
  enum class Finish { Now, Aside };
  Status update(const Change& change, Finish finish);
  Status decode(DataInterface& data, std::string_view bytes) const;
  // Waits for the write left finishing, keeping its outcome for FinishWrites.
  void awaitWrite() const;

  std::string filePath_;
  Environment& env_;
  mutable std::future<void> finishing_;
  // How the write left finishing ended; set on its thread before the future
  // is ready, read after waiting for it.
  std::shared_ptr<Status> finished_;
};

}  // namespace kit::configuration
