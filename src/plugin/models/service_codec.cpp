// Codecs of the data-service records other than connections.
#include "plugin/models/codec_internal.hpp"

namespace qst::models::codec {

// Fills a Deployment from an object value by sending each member key to the read overload for that
// field's type. Keys it does not name answer true, so they are passed over rather than failing the
// read. Fields whose keys never appear keep whatever `out` already held.
bool read(Decoder& d, const Value& v, Deployment& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "id") return read(d, m, out.ID);
    if (key == "name") return read(d, m, out.Name);
    if (key == "type") return read(d, m, out.Type);
    if (key == "platform_options") return read(d, m, out.PlatformOptions);
    if (key == "version") return read(d, m, out.Version);
    if (key == "admin_username") return read(d, m, out.AdminUsername);
    return true;
  });
}

// Puts one member per field in the order written here, naming exactly the six keys the reader
// above accepts, so the writer and reader stay symmetric.
Value write(const Deployment& v) {
  return ObjectWriter()
      .put("id", v.ID)
      .put("name", v.Name)
      .put("type", v.Type)
      .put("platform_options", v.PlatformOptions)
      .put("version", v.Version)
      .put("admin_username", v.AdminUsername)
      .done();
}

// Only the "deployment" key is read, and every other member of the wrapper is skipped. A wrapper
// without that key leaves out.Deployment as the caller passed it.
bool read(Decoder& d, const Value& v, DeploymentWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "deployment" ? read(d, m, out.Deployment) : true;
  });
}

Value write(const DeploymentWrapper& v) {
  return ObjectWriter().put("deployment", v.Deployment).done();
}

// Each field's own read overload decides what value kinds it accepts, e.g. for progress_percent.
// Whatever that overload returns is what the callback hands back to readObject.
bool read(Decoder& d, const Value& v, Task& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "id") return read(d, m, out.ID);
    if (key == "description") return read(d, m, out.Description);
    if (key == "status") return read(d, m, out.Status);
    if (key == "deployment_id") return read(d, m, out.DeploymentID);
    if (key == "progress_percent") return read(d, m, out.ProgressPercent);
    if (key == "created_at") return read(d, m, out.CreatedAt);
    return true;
  });
}

// The six keys match the reader above one for one. A field added to Task needs a line in both
// functions, or it will be written but never read back (or the reverse).
Value write(const Task& v) {
  return ObjectWriter()
      .put("id", v.ID)
      .put("description", v.Description)
      .put("status", v.Status)
      .put("deployment_id", v.DeploymentID)
      .put("progress_percent", v.ProgressPercent)
      .put("created_at", v.CreatedAt)
      .done();
}

bool read(Decoder& d, const Value& v, TaskWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "task" ? read(d, m, out.Task) : true;
  });
}

Value write(const TaskWrapper& v) {
  return ObjectWriter().put("task", v.Task).done();
}

// The list under "tasks" goes through the read overload for out.Tasks's type. A "tasks" key that
// is missing leaves the existing list untouched.
bool read(Decoder& d, const Value& v, Tasks& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "tasks" ? read(d, m, out.Tasks) : true;
  });
}

Value write(const Tasks& v) {
  return ObjectWriter().put("tasks", v.Tasks).done();
}

// Reads two keys into two separate fields, so their order in the text does not matter and either
// one may be missing.
bool read(Decoder& d, const Value& v, TaskErrorWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "task") return read(d, m, out.Task);
    if (key == "errors") return read(d, m, out.Errors);
    return true;
  });
}

Value write(const TaskErrorWrapper& v) {
  return ObjectWriter().put("task", v.Task).put("errors", v.Errors).done();
}

// Eight keys go to eight fields. is_downloadable and is_restorable go through the overloads for
// their fields' types like every other member.
bool read(Decoder& d, const Value& v, Backup& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "id") return read(d, m, out.ID);
    if (key == "deployment_id") return read(d, m, out.DeploymentID);
    if (key == "type") return read(d, m, out.Type);
    if (key == "status") return read(d, m, out.Status);
    if (key == "is_downloadable") return read(d, m, out.IsDownloadable);
    if (key == "is_restorable") return read(d, m, out.IsRestorable);
    if (key == "created_at") return read(d, m, out.CreatedAt);
    if (key == "download_link") return read(d, m, out.DownloadLink);
    return true;
  });
}

// Keys are put in the same order the reader lists them. That order only affects the written text,
// since the reader matches by name.
Value write(const Backup& v) {
  return ObjectWriter()
      .put("id", v.ID)
      .put("deployment_id", v.DeploymentID)
      .put("type", v.Type)
      .put("status", v.Status)
      .put("is_downloadable", v.IsDownloadable)
      .put("is_restorable", v.IsRestorable)
      .put("created_at", v.CreatedAt)
      .put("download_link", v.DownloadLink)
      .done();
}

bool read(Decoder& d, const Value& v, BackupWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "backup" ? read(d, m, out.Backup) : true;
  });
}

Value write(const BackupWrapper& v) {
  return ObjectWriter().put("backup", v.Backup).done();
}

bool read(Decoder& d, const Value& v, Backups& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "backups" ? read(d, m, out.Backups) : true;
  });
}

Value write(const Backups& v) {
  return ObjectWriter().put("backups", v.Backups).done();
}

// ---- Scaling groups

bool read(Decoder& d, const Value& v, MemoryGroup& out) {
  // Memory sizes use the _mb keys. DiskGroup below takes the same five keys, but each type has its
  // own overload, so changing one leaves the other as it is.
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "units") return read(d, m, out.Units);
    if (key == "allocation_mb") return read(d, m, out.AllocationMB);
    if (key == "minimum_mb") return read(d, m, out.MinimumMB);
    if (key == "step_size_mb") return read(d, m, out.StepSizeMB);
    if (key == "is_adjustable") return read(d, m, out.IsAdjustable);
    return true;
  });
}

Value write(const MemoryGroup& v) {
  return ObjectWriter()
      .put("units", v.Units)
      .put("allocation_mb", v.AllocationMB)
      .put("minimum_mb", v.MinimumMB)
      .put("step_size_mb", v.StepSizeMB)
      .put("is_adjustable", v.IsAdjustable)
      .done();
}

// CPU amounts use _count keys where memory and disk use _mb. A "minimum_mb" member in a CPU object
// is therefore skipped, not read.
bool read(Decoder& d, const Value& v, CPUGroup& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "units") return read(d, m, out.Units);
    if (key == "allocation_count") return read(d, m, out.AllocationCount);
    if (key == "minimum_count") return read(d, m, out.MinimumCount);
    if (key == "step_size_count") return read(d, m, out.StepSizeCount);
    if (key == "is_adjustable") return read(d, m, out.IsAdjustable);
    return true;
  });
}

Value write(const CPUGroup& v) {
  return ObjectWriter()
      .put("units", v.Units)
      .put("allocation_count", v.AllocationCount)
      .put("minimum_count", v.MinimumCount)
      .put("step_size_count", v.StepSizeCount)
      .put("is_adjustable", v.IsAdjustable)
      .done();
}

bool read(Decoder& d, const Value& v, DiskGroup& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "units") return read(d, m, out.Units);
    if (key == "allocation_mb") return read(d, m, out.AllocationMB);
    if (key == "minimum_mb") return read(d, m, out.MinimumMB);
    if (key == "step_size_mb") return read(d, m, out.StepSizeMB);
    if (key == "is_adjustable") return read(d, m, out.IsAdjustable);
    return true;
  });
}

Value write(const DiskGroup& v) {
  return ObjectWriter()
      .put("units", v.Units)
      .put("allocation_mb", v.AllocationMB)
      .put("minimum_mb", v.MinimumMB)
      .put("step_size_mb", v.StepSizeMB)
      .put("is_adjustable", v.IsAdjustable)
      .done();
}

// The nested "memory", "cpu" and "disk" objects reach the three group readers above through the
// fields' types. A "cpu" object that carries allocation_mb has that key ignored by the CPUGroup
// reader.
bool read(Decoder& d, const Value& v, Group& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "id") return read(d, m, out.ID);
    if (key == "count") return read(d, m, out.Count);
    if (key == "memory") return read(d, m, out.Memory);
    if (key == "cpu") return read(d, m, out.CPU);
    if (key == "disk") return read(d, m, out.Disk);
    return true;
  });
}

Value write(const Group& v) {
  return ObjectWriter()
      .put("id", v.ID)
      .put("count", v.Count)
      .put("memory", v.Memory)
      .put("cpu", v.CPU)
      .put("disk", v.Disk)
      .done();
}

// The "groups" list is read element by element through the overload for out.Groups's type. Any
// other top-level key is skipped.
bool read(Decoder& d, const Value& v, Groups& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "groups" ? read(d, m, out.Groups) : true;
  });
}

Value write(const Groups& v) {
  return ObjectWriter().put("groups", v.Groups).done();
}

// Keeps only allocation_mb. A full MemoryGroup object (units, minimum_mb, step_size_mb,
// is_adjustable) still reads, as a set holding just its allocation.
bool read(Decoder& d, const Value& v, MemoryGroupSet& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "allocation_mb" ? read(d, m, out.AllocationMB) : true;
  });
}

Value write(const MemoryGroupSet& v) {
  return ObjectWriter().put("allocation_mb", v.AllocationMB).done();
}

// Same pattern as the memory set, but the single key is allocation_count.
bool read(Decoder& d, const Value& v, CPUGroupSet& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "allocation_count" ? read(d, m, out.AllocationCount) : true;
  });
}

Value write(const CPUGroupSet& v) {
  return ObjectWriter().put("allocation_count", v.AllocationCount).done();
}

bool read(Decoder& d, const Value& v, DiskGroupSet& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "allocation_mb" ? read(d, m, out.AllocationMB) : true;
  });
}

Value write(const DiskGroupSet& v) {
  return ObjectWriter().put("allocation_mb", v.AllocationMB).done();
}

// Each of the three keys goes to its own set type. An object naming only "cpu" fills just CPU and
// leaves Memory and Disk as they were.
bool read(Decoder& d, const Value& v, GroupSet& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "memory") return read(d, m, out.Memory);
    if (key == "cpu") return read(d, m, out.CPU);
    if (key == "disk") return read(d, m, out.Disk);
    return true;
  });
}

// Unlike the writers above, which put every field, this uses putUnlessAbsent for all three. Which
// of memory, cpu and disk show up in the output therefore depends on each field's own state.
Value write(const GroupSet& v) {
  return ObjectWriter()
      .putUnlessAbsent("memory", v.Memory)
      .putUnlessAbsent("cpu", v.CPU)
      .putUnlessAbsent("disk", v.Disk)
      .done();
}

// The nested "group" object is read through the GroupSet overload above.
bool read(Decoder& d, const Value& v, SetGroup& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "group" ? read(d, m, out.Group) : true;
  });
}

Value write(const SetGroup& v) {
  return ObjectWriter().put("group", v.Group).done();
}

// ---- Deployables

bool read(Decoder& d, const Value& v, Version& out) {
  // Three keys to three fields; is_preferred goes through the overload for IsPreferred's type.
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "version") return read(d, m, out.Version);
    if (key == "status") return read(d, m, out.Status);
    if (key == "is_preferred") return read(d, m, out.IsPreferred);
    return true;
  });
}

Value write(const Version& v) {
  return ObjectWriter()
      .put("version", v.Version)
      .put("status", v.Status)
      .put("is_preferred", v.IsPreferred)
      .done();
}

// The "versions" list is read element by element with the Version reader above.
bool read(Decoder& d, const Value& v, Deployable& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "type") return read(d, m, out.Type);
    if (key == "versions") return read(d, m, out.Versions);
    return true;
  });
}

Value write(const Deployable& v) {
  return ObjectWriter().put("type", v.Type).put("versions", v.Versions).done();
}

bool read(Decoder& d, const Value& v, Deployables& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "deployables" ? read(d, m, out.Deployables) : true;
  });
}

Value write(const Deployables& v) {
  return ObjectWriter().put("deployables", v.Deployables).done();
}

// ---- Users

bool read(Decoder& d, const Value& v, User& out) {
  // The reader takes username and password alike. Any other member, e.g. a role, is skipped.
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "username") return read(d, m, out.Username);
    if (key == "password") return read(d, m, out.Password);
    return true;
  });
}

// Both members use putUnlessAbsent, so a User can be written with a username alone, a password
// alone, or neither. UserTemplateValues below puts its password with a plain put instead.
Value write(const User& v) {
  return ObjectWriter()
      .putUnlessAbsent("username", v.Username)
      .putUnlessAbsent("password", v.Password)
      .done();
}

bool read(Decoder& d, const Value& v, UserWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "user" ? read(d, m, out.User) : true;
  });
}

Value write(const UserWrapper& v) {
  return ObjectWriter().put("user", v.User).done();
}

// Reads password and certificate_root into their fields and ignores every other key.
bool read(Decoder& d, const Value& v, UserTemplateValues& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "password") return read(d, m, out.Password);
    if (key == "certificate_root") return read(d, m, out.CertificateRoot);
    return true;
  });
}

Value write(const UserTemplateValues& v) {
  return ObjectWriter()
      .put("password", v.Password)
      .put("certificate_root", v.CertificateRoot)
      .done();
}

// ---- IP allowlist

bool read(Decoder& d, const Value& v, WhitelistIPAddress& out) {
  // The description and the address are read independently. An entry giving only "address" keeps
  // whatever description `out` held.
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "description") return read(d, m, out.Description);
    if (key == "address") return read(d, m, out.Address);
    return true;
  });
}

Value write(const WhitelistIPAddress& v) {
  return ObjectWriter().put("description", v.Description).put("address", v.Address).done();
}

// The key here is singular, "ip_address", while the list wrapper below reads "ip_addresses". The
// two wrappers cannot read each other's objects.
bool read(Decoder& d, const Value& v, WhitelistIPAddressWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "ip_address" ? read(d, m, out.WhitelistIPAddress) : true;
  });
}

Value write(const WhitelistIPAddressWrapper& v) {
  return ObjectWriter().put("ip_address", v.WhitelistIPAddress).done();
}

bool read(Decoder& d, const Value& v, WhitelistIPAddressListWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "ip_addresses" ? read(d, m, out.WhitelistIPAddresses) : true;
  });
}

Value write(const WhitelistIPAddressListWrapper& v) {
  // Unlike the single wrapper's put, putUnlessEmpty decides from WhitelistIPAddresses whether
  // "ip_addresses" is written at all. The written object can therefore have no members.
  return ObjectWriter().putUnlessEmpty("ip_addresses", v.WhitelistIPAddresses).done();
}

// ---- Configuration

bool read(Decoder& d, const Value& v, ConfigurationSettings& out) {
  // Cleared first because this reader keeps every key it sees. Without it, a reused map would
  // still hold settings from an earlier read that this object lacks.
  out.clear();
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    // No key is skipped here. std::string(key) copies the view because the map owns its keys.
    // operator[] creates a default entry before the read fills it, so a repeated name reads into
    // the same entry again.
    return read(d, m, out[std::string(key)]);
  });
}

// std::map keeps the names in ascending byte order.
Value write(const ConfigurationSettings& v) {
  // Written by hand rather than through ObjectWriter because the member names come from the data.
  Value out = Value::object();
  auto& object = out.get_ref<Value::object_t&>();
  // emplace_back appends without looking for an existing name, which is sound only because the
  // map's keys are unique. For example, "Max" is written before "max", since 'M' is a smaller byte
  // than 'm'.
  for (const auto& [key, value] : v) object.emplace_back(key, value);
  return out;
}

}  // namespace qst::models::codec
