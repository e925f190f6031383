/*
 * Builds the roff manual page: a title line, the fixed header text, one subsection per command
 * made from its metadata, then the fixed footer text. RenderManPage is the entry point; it calls
 * CommandSection for each command in the order given, and CommandSection calls FlagNames for each
 * flag. All text taken from the metadata passes through Escape, while the two fixed sections are
 * already written in roff and are appended as they are. The result is one string, so nothing is
 * written out here.
 */
#include "man/man_page.hpp"

namespace qst::man {

namespace {

// The fixed sections. Written in roff already; hyphens that belong to names
// are "\-".
constexpr const char* kHeader = R"(.SH NAME
quillstone \- Quillstone database deployments for the norvalecloud command line
.SH SYNOPSIS
.B norvalecloud qst
.I command
.RI [ flags ]
.RI [ arguments ]
.br
.B quillstone
.I command
.RI [ flags ]
.RI [ arguments ]
.br
.B quillstone SendMetadata
.SH DESCRIPTION
.B quillstone
is a plug-in for the
.B norvalecloud
command line.
Through the command namespace
.B qst
a logged-in user lists and administers the managed database deployments of the
Quillstone service (PostgreSQL, Redis, MongoDB, etcd, Elasticsearch, RabbitMQ):
details, connection strings, the database's own client, CA certificates,
database users, the IP allowlist, backups, scaling groups, deployable versions,
configuration, and the tasks through which every change runs.
.PP
The host command line starts the program once per request.
With the single argument
.B SendMetadata
it prints the plug-in's namespace and commands as one JSON document.
Otherwise the arguments are a command (or its short name) with its flags and
arguments.
A command run reads the host's configuration files, refreshes the access tokens
and writes them back, and talks HTTPS to the platform's inventory service and
the regional Quillstone data service.
.PP
.B quillstone help
.I command
or
.I command
.B \-\-help
shows a command's help.
Every command takes
.BR \-\-json " (" \-j )
to print only the service's record; standard output then carries only JSON.
Commands that start a task wait for it and show its progress unless given
.BR \-\-nowait " (" \-n ).
Arguments after
.B \-\-
are passed to the database client that
.B deployment\-connections \-\-start
runs.
)";

// Follows the generated COMMANDS section and opens with its own ".SH" request, so the text before
// it must end in a newline, as every CommandSection does. None of it comes from the command table.
constexpr const char* kFooter = R"(.SH EXIT STATUS
.TP
.B 0
Success; the metadata request; help shown on request.
.TP
.B 1
A failed command run, a rejected command line included.
.TP
.B 2
A configuration error (a host file that cannot be read, decoded or written,
or no known home directory), or an interrupted password prompt.
.TP
.B 3
An unknown command.
.TP
.B 130
A wait for a task interrupted with Ctrl\-C; the task may still be running.
.SH ENVIRONMENT
.TP
.BR NORVALECLOUD_HOME ", " STRATOS_HOME
The home directory that holds the host's configuration directory; otherwise
.BR HOMEDRIVE " and " HOMEPATH ,
.BR USERPROFILE ,
then
.BR HOME .
.TP
.BR NORVALECLOUD_TRACE ", " STRATOS_TRACE
Overrides the trace setting of the configuration file:
.B true
writes every HTTP exchange, secrets masked, to standard error;
.B false
or empty, no trace; any other value is the path of a file the trace is
appended to (created with mode 0600).
.TP
.BR NORVALECLOUD_COLOR ", " STRATOS_COLOR
.B true
or
.B false
turns colour on or off, overriding the configuration file.
.TP
.B NO_COLOR
When not empty, turns colour off unless the variable above says
.BR true .
.TP
.B TERM
The value
.B dumb
turns colour off unless the colour variable says
.BR true .
.TP
.B CERTROOT
The default of
.BR \-\-certroot ,
the directory CA certificates are written to.
.TP
.B IAM_ENDPOINT
Base URL of the identity service, instead of the configuration file's.
.TP
.B QDS_API
Base URL of the data service (including its path), instead of the one derived
from the deployment's region.
.TP
.B QDS_API_REGION
The region used when a deployment's identifier names none.
.TP
.B QDS_INVENTORY_API
Base URL of the inventory service.
.TP
.B QST_WAIT_TIMEOUT
The longest wait for a task, in whole seconds (a positive integer); unset or
empty, no limit.
A wait that reaches it ends with status 1.
.TP
.BR SSL_CERT_FILE ", " SSL_CERT_DIR
A file or directory of trusted CA certificates replacing the system's trust
store.
.TP
.BR HTTPS_PROXY ", " HTTP_PROXY ", " NO_PROXY
Proxy selection, as for other HTTP clients.
.TP
.BR LC_ALL ", " LANG
The language of messages when the configuration file names no locale.
.TP
.B PATH
Where
.B deployment\-connections \-\-start
finds the database client
.RB ( psql ,
.BR redis\-cli ,
.BR mongosh ,
.BR etcdctl ,
.BR rabbitmqadmin ,
.BR curl ).
.PP
The time limit of each HTTP request is the configuration file's
.B HTTPTimeout
(seconds; 0 for none).
.SH FILES
.I CONFIG
is
.I ~/.norvalecloud
when it exists, otherwise
.IR ~/.stratos
(under the home directory chosen as described above).
.TP
.I CONFIG/config.json
The host's platform configuration: tokens, region, resource group, trace,
colour and time\-out settings.
Read by every command run; the refreshed tokens are written back (atomically,
under an advisory lock).
Created when missing.
.TP
.I CONFIG/.cf/config.json
The host's Cloud Foundry configuration; its refreshed tokens are written back
the same way.
.TP
.I CONFIG/plugins/quillstone/
The plug-in's own directory, with its configuration file
.IR config.json .
.TP
.I CONFIG/plugins/qst/qstcerts/
The default certificate root:
.B deployment\-cacert \-\-save
and
.B deployment\-connections \-\-start
write the deployment's CA certificate here (mode 0600).
.TP
The trace file
When the trace setting names a file.
.SH NOTES
Prefer the password prompt to
.BR \-\-password :
command\-line arguments are visible to other users in process listings.
)";

// Joins every name of the flag with ", ", each one in bold. A one-character name gets one dash and
// a longer name gets two. For example, a bool flag named "json" and "j" gives "\fB\-\-json\fR,
// \fB\-j\fR". String flags add an italic "value" and Int flags an italic "number"; other kinds add
// nothing.
std::string FlagNames(const kit::cli::Flag& flag) {
  std::string out;
  for (const std::string& name : flag.Names()) {
    if (!out.empty()) out += ", ";
    // The dashes are added before Escape runs, so they come out as "\-" like the hyphens inside
    // the name.
    out += "\\fB" + Escape((name.size() == 1 ? "-" : "--") + name) + "\\fR";
  }
  if (flag.kind == kit::cli::FlagKind::String) out += " \\fIvalue\\fR";
  if (flag.kind == kit::cli::FlagKind::Int) out += " \\fInumber\\fR";
  return out;
}

// One ".SS" subsection per command: its quoted name, its description, its usage in bold, its short
// name only when it has one, then a ".TP" paragraph for each flag that is not hidden. Each piece
// ends in a newline, so the next request starts on a fresh line.
std::string CommandSection(const qst::Metadata& command) {
  std::string out = ".SS \"" + Escape(command.Name) + "\"\n";
  out += Escape(command.Description) + "\n";
  out += ".PP\nUsage: \\fB" + Escape(command.Usage) + "\\fR\n";
  if (!command.ShortName.empty()) {
    out += ".br\nShort name: \\fB" + Escape(command.ShortName) + "\\fR\n";
  }
  for (const kit::cli::Flag& flag : command.Flags) {
    // Hidden flags are left out of the page but still work on the command line.
    if (flag.hidden) continue;
    out += ".TP\n" + FlagNames(flag) + "\n" + Escape(flag.usage);
    std::string defaults;
    // Builds the default note from the environment variable and the string default. With both,
    // envVar "X" and default "y" give "(default: \fB$X\fR when set, otherwise \fIy\fR)". With only
    // the default, it is "(default: \fIy\fR)". With neither, no note is written.
    if (!flag.envVar.empty()) defaults = "\\fB$" + Escape(flag.envVar) + "\\fR when set";
    if (!flag.stringDefault.empty()) {
      defaults +=
          (defaults.empty() ? "" : ", otherwise ") + ("\\fI" + Escape(flag.stringDefault) + "\\fR");
    }
    if (!defaults.empty()) out += " (default: " + defaults + ")";
    out += "\n";
  }
  return out;
}

}  // namespace

// The output can grow beyond the reserved size; the reserve only saves the first few
// reallocations.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      // A newline would start a new roff line that could be read as a request, so the text is kept
      // on one line.
      out += ' ';
    } else {
      out += c;
    }
  }
  // Newlines have become spaces, so only the first character can start a roff line and only it
  // needs the zero-width "\&" in front. For example, ".x" becomes "\&.x".
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// The ".TH" arguments are the title, section 1, an empty date, the source string carrying the
// version, and the manual's name. With an empty command list the page still has a COMMANDS
// heading, with nothing under it.
std::string RenderManPage(const std::vector<qst::Metadata>& commands, kit::VersionType version) {
  std::string out =
      ".TH QUILLSTONE 1 \"\" \"quillstone " + version.String() + "\" \"User Commands\"\n";
  out += ".nh\n";  // no hyphenation: names and flags stay whole
  // The header text ends in a newline, so ".SH COMMANDS" starts its own line.
  out += kHeader;
  out += ".SH COMMANDS\n";
  for (const qst::Metadata& command : commands) out += CommandSection(command);
  out += kFooter;
  return out;
}

}  // namespace qst::man
