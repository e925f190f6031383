#include "kit/configuration/persistor.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "kit/configuration/files.hpp"
#include "kit/core/file_writer.hpp"

namespace kit::configuration {
namespace {

// Removes the temporary files of `path` ("." + name + ".tmp-XXXXXX") that a
// writer killed between creating and renaming one left behind. Every writer
// holds the directory's lock while its temporary file exists, so under the lock any
// such file is stale.
void removeStaleTemporaries(const std::string& path) {
  const std::string prefix = "." + path.substr(path.find_last_of('/') + 1) + ".tmp-";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(DirectoryOf(path), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
        it->is_regular_file(ec) && !it->is_symlink(ec)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

// Replaces the file at `path` with `bytes`. Whatever step failed, the
// configuration reports a failed write.
Status write(Environment& env, const std::string& path, std::string_view bytes,
             const WriteOptions& options) {
  auto written = env.WriteFile(path, bytes, options);
  if (!written) return IoError("write", path, written.error().status);
  return {};
}

}  // namespace

bool DiskPersistor::Exists() const {
  awaitWrite();
  struct stat status {};
  return ::stat(filePath_.c_str(), &status) == 0;
}

Status DiskPersistor::decode(DataInterface& data, std::string_view bytes) const {
  auto decoded = data.Unmarshal(bytes);
  if (!decoded) return Fail(filePath_ + ": " + decoded.error().message, Error::Kind::Decode);
  return {};
}

Status DiskPersistor::Load(DataInterface& data) {
  awaitWrite();
  auto made = MakeDirectories(DirectoryOf(filePath_), 0700);
  if (!made && IsPermissionError(made.error())) return made;
  if (made) {
    auto content = ReadFile(filePath_);
    if (content) return decode(data, *content);
    if (!IsNotFoundError(content.error())) return Fail(content.error());
  }
  // Create the file from the record, unless another process created it in
  // the meantime: then that file is the one to load.
  return Update(
      [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
        if (current) {
          KIT_TRY(data.Unmarshal(*current));
          return std::nullopt;
        }
        return data.Marshal();
      });
}

Status DiskPersistor::Save(DataInterface& data) {
  return Update([&](const std::optional<std::string>&) -> Result<std::optional<std::string>> {
    return data.Marshal();
  });
}

Status DiskPersistor::Update(const Change& change) {
  return update(change, Finish::Now);
}

Status DiskPersistor::UpdateAside(const Change& change) {
  return update(change, Finish::Aside);
}

Status DiskPersistor::FinishWrites() {
  awaitWrite();
  if (!finished_) return {};
  Status outcome = std::move(*finished_);
  finished_.reset();
  return outcome;
}

DiskPersistor::~DiskPersistor() {
  awaitWrite();
}

void DiskPersistor::awaitWrite() const {
  if (!finishing_.valid()) return;
  finishing_.wait();
  finishing_ = {};
}

Status DiskPersistor::update(const Change& change, Finish finish) {
  // A write still finishing comes first; its failure is this update's.
  KIT_TRY(FinishWrites());
  const std::string directory = DirectoryOf(filePath_);
  KIT_TRY(MakeDirectories(directory, 0700));
  KIT_TRY_ASSIGN(auto lock, DirectoryLock::Acquire(directory, env_));
  std::optional<std::string> current;
  if (auto content = ReadFile(filePath_); content) {
    current = std::move(*content);
  } else if (!IsNotFoundError(content.error())) {
    return Fail(content.error());
  }
  auto next = change(current);
  if (!next) {
    if (next.error().kind == Error::Kind::Decode) {
      return Fail(filePath_ + ": " + next.error().message, Error::Kind::Decode);
    }
    return Fail(next.error());
  }
  if (!*next) return {};
  removeStaleTemporaries(filePath_);
  WriteOptions options;
  options.existing = WriteOptions::Existing::Replace;
  options.mode = 0600;
  options.sync = true;
  options.followLink = true;
  options.keepOwnerAndMode = true;
  if (finish == Finish::Now) return write(env_, filePath_, **next, options);
  // The lock goes with the write: no other process reads the file before
  // the new one has replaced it.
  auto held = std::make_shared<DirectoryLock>(std::move(lock));
  auto finished = std::make_shared<Status>();
  finished_ = finished;
  finishing_ = env_.RunAside(
      [&env = env_, path = filePath_, bytes = std::move(**next), options, held, finished] {
        *finished = write(env, path, bytes, options);
        held->Release();
      });
  return {};
}

}  // namespace kit::configuration
