// Codecs of the connection records, including the database sections that
// carry the URIConnection keys at their own level.
#include "plugin/models/codec_internal.hpp"

namespace qst::models::codec {
namespace {

// Reads one URIConnection member; `known` tells whether the key was one.
bool readURIMember(Decoder& d, std::string_view key, const Value& m, URIConnection& out,
                   bool& known) {
  // known starts true so each matching branch can return its read result directly. Only the
  // fall-through clears it. An unrecognised key returns true, leaving the caller to decide what to
  // do rather than failing.
  known = true;
  if (key == "type") return read(d, m, out.Type);
  if (key == "composed") return read(d, m, out.Composed);
  if (key == "scheme") return read(d, m, out.Scheme);
  if (key == "hosts") return read(d, m, out.Hosts);
  if (key == "path") return read(d, m, out.Path);
  if (key == "query_options") return read(d, m, out.QueryOptions);
  if (key == "authentication") return read(d, m, out.Authentication);
  if (key == "certificate") return read(d, m, out.Certificate);
  known = false;
  return true;
}

// This must name exactly the keys readURIMember handles, because readEmbeddedURI consults it
// before creating the embedded record. A key added only there would reach the section's own
// handler. A key added only here would create an empty URIConnection and still be passed on.
bool isURIKey(std::string_view key) {
  return key == "type" || key == "composed" || key == "scheme" || key == "hosts" || key == "path" ||
         key == "query_options" || key == "authentication" || key == "certificate";
}

// The embedded part comes into being with the first of its keys.
bool readEmbeddedURI(Decoder& d, std::string_view key, const Value& m,
                     std::optional<URIConnection>& out, bool& known) {
  // Checking the key first keeps the optional absent for a section without URI keys. For example,
  // {"database":"x"} leaves URIConnection empty, so writing it back emits only "database".
  known = isURIKey(key);
  if (!known) return true;
  // Created only once, so later URI keys of the same object fill the same record.
  if (!out) out.emplace();
  return readURIMember(d, key, m, *out, known);
}

// Shared by the URIConnection writer and the section writers, so the URI keys come out at the same
// level and in the same order in both.
void writeURIMembers(ObjectWriter& w, const URIConnection& v) {
  w.put("type", v.Type)
      .put("composed", v.Composed)
      .put("scheme", v.Scheme)
      .put("hosts", v.Hosts)
      .put("path", v.Path)
      .put("query_options", v.QueryOptions)
      .put("authentication", v.Authentication)
      .put("certificate", v.Certificate);
}

// Decodes a database section: the embedded URI keys plus `own` members.
template <class Section, class Own>
bool readSection(Decoder& d, const Value& v, Section& out, Own&& own) {
  // Every key goes to the embedded URI reader first, and only keys it does not recognise reach
  // `own`. So a section member sharing a URI key's name, such as "type", would be taken as the URI
  // one.
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    bool known = false;
    if (!readEmbeddedURI(d, key, m, out.URIConnection, known)) return false;
    // A failed read has already returned false above, so readObject adds this key to the error
    // path.
    return known ? true : own(key, m);
  });
}

}  // namespace

// Keys other than these two are ignored. A wrongly typed value fails, and readObject then names
// the key in the path.
bool read(Decoder& d, const Value& v, Host& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "hostname") return read(d, m, out.Hostname);
    if (key == "port") return read(d, m, out.Port);
    return true;
  });
}

Value write(const Host& v) {
  return ObjectWriter().put("hostname", v.Hostname).put("port", v.Port).done();
}

bool read(Decoder& d, const Value& v, Authentication& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "method") return read(d, m, out.Method);
    if (key == "username") return read(d, m, out.Username);
    if (key == "password") return read(d, m, out.Password);
    return true;
  });
}

Value write(const Authentication& v) {
  return ObjectWriter()
      .put("method", v.Method)
      .put("username", v.Username)
      .put("password", v.Password)
      .done();
}

bool read(Decoder& d, const Value& v, Certificate& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "name") return read(d, m, out.Name);
    if (key == "certificate_base64") return read(d, m, out.CertificateBase64);
    return true;
  });
}

Value write(const Certificate& v) {
  return ObjectWriter().put("name", v.Name).put("certificate_base64", v.CertificateBase64).done();
}

bool read(Decoder& d, const Value& v, URIConnection& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    bool known = false;
    return readURIMember(d, key, m, out, known);
  });
}

Value write(const URIConnection& v) {
  ObjectWriter w;
  writeURIMembers(w, v);
  return w.done();
}

// "database" is the only key beyond the URI keys; any other key falls through and is ignored.
bool read(Decoder& d, const Value& v, PostgresConnection& out) {
  return readSection(d, v, out, [&](std::string_view key, const Value& m) {
    return key == "database" ? read(d, m, out.Database) : true;
  });
}

// URI members come first, then "database". With no embedded part, only "database" is written.
Value write(const PostgresConnection& v) {
  ObjectWriter w;
  if (v.URIConnection) writeURIMembers(w, *v.URIConnection);
  return w.put("database", v.Database).done();
}

bool read(Decoder& d, const Value& v, RedissConnection& out) {
  return readSection(d, v, out, [&](std::string_view key, const Value& m) {
    return key == "database" ? read(d, m, out.Database) : true;
  });
}

Value write(const RedissConnection& v) {
  ObjectWriter w;
  if (v.URIConnection) writeURIMembers(w, *v.URIConnection);
  return w.put("database", v.Database).done();
}

// There are no members of its own, so every key outside the URI set is ignored.
bool read(Decoder& d, const Value& v, MongoConnection& out) {
  return readSection(d, v, out, [](std::string_view, const Value&) { return true; });
}

Value write(const MongoConnection& v) {
  ObjectWriter w;
  if (v.URIConnection) writeURIMembers(w, *v.URIConnection);
  return w.done();
}

bool read(Decoder& d, const Value& v, AMQPSConnection& out) {
  return readSection(d, v, out, [](std::string_view, const Value&) { return true; });
}

Value write(const AMQPSConnection& v) {
  ObjectWriter w;
  if (v.URIConnection) writeURIMembers(w, *v.URIConnection);
  return w.done();
}

// Nothing is kept, but the value must still be an object or null. Any other kind fails with
// "expected an object".
bool read(Decoder& d, const Value& v, UnknownConnection&) {
  return readObject(d, v, [](std::string_view, const Value&) { return true; });
}

// Always an empty object, whatever the decoded input held.
Value write(const UnknownConnection&) {
  return Value::object();
}

bool read(Decoder& d, const Value& v, CLIConnection& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "type") return read(d, m, out.Type);
    if (key == "composed") return read(d, m, out.Composed);
    if (key == "environment") return read(d, m, out.Environment);
    if (key == "bin") return read(d, m, out.Bin);
    if (key == "arguments") return read(d, m, out.Arguments);
    if (key == "certificate") return read(d, m, out.Certificate);
    return true;
  });
}

Value write(const CLIConnection& v) {
  return ObjectWriter()
      .put("type", v.Type)
      .put("composed", v.Composed)
      .put("environment", v.Environment)
      .put("bin", v.Bin)
      .put("arguments", v.Arguments)
      .put("certificate", v.Certificate)
      .done();
}

// Each key fills its own optional section, so several transports can be set at once. Keys naming
// no transport are skipped.
bool read(Decoder& d, const Value& v, Connection& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "postgres") return read(d, m, out.PostgresConnection);
    if (key == "cli") return read(d, m, out.CLIConnection);
    if (key == "grpc") return read(d, m, out.GRPCConnection);
    if (key == "rediss") return read(d, m, out.RedissConnection);
    if (key == "https") return read(d, m, out.HTTPSConnection);
    if (key == "unknown") return read(d, m, out.UnknownConnection);
    if (key == "mongodb") return read(d, m, out.MongoConnection);
    if (key == "amqps") return read(d, m, out.AMQPSConnection);
    return true;
  });
}

// Every section goes through putUnlessAbsent, unlike the other writers here, which use put.
Value write(const Connection& v) {
  return ObjectWriter()
      .putUnlessAbsent("postgres", v.PostgresConnection)
      .putUnlessAbsent("cli", v.CLIConnection)
      .putUnlessAbsent("grpc", v.GRPCConnection)
      .putUnlessAbsent("rediss", v.RedissConnection)
      .putUnlessAbsent("https", v.HTTPSConnection)
      .putUnlessAbsent("unknown", v.UnknownConnection)
      .putUnlessAbsent("mongodb", v.MongoConnection)
      .putUnlessAbsent("amqps", v.AMQPSConnection)
      .done();
}

// Only "connection" is read; every other key of the wrapper is ignored.
bool read(Decoder& d, const Value& v, ConnectionWrapper& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return key == "connection" ? read(d, m, out.Connection) : true;
  });
}

Value write(const ConnectionWrapper& v) {
  return ObjectWriter().put("connection", v.Connection).done();
}

}  // namespace qst::models::codec
