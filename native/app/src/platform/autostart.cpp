/*
 * Turns start at login on, off or reports it, through one desktop entry in the user's autostart
 * folder. Enabling writes the executable's path as an escaped Exec value; the query reads the
 * entry back, undoes the escaping and compares the result with the path of the running executable.
 * The writer and the reader of that value must therefore stay exact inverses, or an entry just
 * written would read as disabled. No state is kept between calls: the environment, the
 * executable's path and the file are looked up afresh.
 */
#include "autostart.h"

#include <cerrno>
#include <system_error>

#include "atomic_replace.h"
#include "os_error.h"
#include "registry_value.h"
#include "regular_file.h"
#include "utf8.h"
#include "white_space.h"

namespace velmora::platform {
namespace {

// Far beyond any entry this program writes; a larger file is not one of ours.
constexpr size_t MAX_ENTRY_BYTES = size_t{1} << 20;

Fail<AutostartError> error(AutostartError::Kind kind, std::string text) {
  return Fail{AutostartError{kind, std::move(text)}};
}

// A variable that is set but empty counts as unset.
bool usable(const std::optional<std::string>& v) { return v && !v->empty(); }

// Steps by whole characters, not bytes, so white space outside ASCII is found as well.
bool has_white_space(std::string_view text) {
  size_t pos = 0;
  char32_t c = 0;
  while (text::next_scalar(text, pos, c))
    if (text::is_white_space(c)) return true;
  return false;
}

// The executable's path as UTF-8 text, or the Path error with `not_text` for a path that is
// not UTF-8.
Result<std::string, AutostartError> executable_text(const AutostartSystem& system,
                                                    std::string_view not_text) {
  const auto path = system.executable();
  if (!path) return error(AutostartError::Kind::Path, os_error_reason(path.error()));
  std::string text = path->native();
  if (!text::is_valid_utf8(text)) return error(AutostartError::Kind::Path, std::string(not_text));
  return text;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The first Exec value of the [Desktop Entry] group, raw.
std::optional<std::string_view> exec_value(std::string_view entry) {
  bool in_main_group = false;
  while (!entry.empty()) {
    const size_t end = entry.find('\n');
    // On a last line without a newline, end is npos and substr takes all that remains.
    const std::string_view line = entry.substr(0, end);
    entry = end == std::string_view::npos ? std::string_view{} : entry.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The header must match exactly; any other group switches the search off, so an Exec of a
      // desktop action is not taken.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!in_main_group || eq == std::string_view::npos) continue;
    // Blanks around the equals sign are not part of the key or the value.
    if (trim_blanks(line.substr(0, eq)) == "Exec") {
      // Only leading blanks go; trailing ones stay in the value and count in the later comparison.
      std::string_view value = line.substr(eq + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      return value;
    }
  }
  return std::nullopt;
}

bool is_exec_reserved(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

}  // namespace

void AutostartError::fmt(std::string& out) const {
  switch (kind) {
    case Kind::Registry:
      out += "Registry error: ";
      break;
    case Kind::Path:
      out += "Path error: ";
      break;
    case Kind::Io:
      out += "IO error: ";
      break;
  }
  out += text;
}

std::string AutostartError::to_string() const {
  std::string out;
  fmt(out);
  return out;
}

std::optional<std::filesystem::path> autostart_folder(const EnvLookup& env) {
  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  if (auto xdg = env("XDG_CONFIG_HOME"); usable(xdg) && xdg->front() == '/')
    return std::filesystem::path(*xdg) / "autostart";
  if (auto home = env("HOME"); usable(home))
    return std::filesystem::path(*home) / ".config" / "autostart";
  return std::nullopt;
}

// Escapes in two layers, quoting for the command line first and then the file's string escapes.
// The path /opt/a$b becomes "/opt/a\$b" as a command and "/opt/a\\$b" in the file.
std::string desktop_exec_value(std::string_view path) {
  std::string command = "\"";
  for (const char c : path) {
    if (is_exec_reserved(c)) command += '\\';
    // A lone % would start a field code that the launcher replaces.
    if (c == '%') command += '%';
    command += c;
  }
  command += '"';

  // This layer also doubles the backslashes added above, so one backslash in the path ends up as
  // four.
  std::string value;
  for (const char c : command) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

// Undoes the layers in reverse order: string escapes first, then quoting and doubled percent
// signs. The outer quotes stay in the result, so the caller can tell a quoted command from a bare
// one.
std::string desktop_exec_text(std::string_view value) {
  std::string command;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == value.size()) {
      command += c;
      continue;
    }
    switch (value[++i]) {
      case 's':
        command += ' ';
        break;
      case 'n':
        command += '\n';
        break;
      case 't':
        command += '\t';
        break;
      case 'r':
        command += '\r';
        break;
      case '\\':
        command += '\\';
        break;
      default:  // not an escape: kept as written
        command += '\\';
        command += value[i];
    }
  }

  std::string text;
  bool quoted = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    // Backslash escapes count only inside quotes. Taking the pair here also keeps an escaped quote
    // from ending the quoted part below.
    if (quoted && c == '\\' && i + 1 < command.size() && is_exec_reserved(command[i + 1])) {
      text += command[++i];
      continue;
    }
    // Skips the first of two percent signs, so 50%% reads as 50%; a single one is kept.
    if (c == '%' && i + 1 < command.size() && command[i + 1] == '%') ++i;
    if (c == '"') quoted = !quoted;
    text += c;
  }
  return text;
}

Result<Unit, AutostartError> enable_autostart(const AutostartSystem& system) {
  const auto folder = autostart_folder(system.env);
  if (!folder)
    return error(AutostartError::Kind::Io, "neither XDG_CONFIG_HOME nor HOME names a folder");
  // A folder that already exists is no error here.
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return error(AutostartError::Kind::Io, os_error_reason(ec.value()));

  // Nothing but the folder has been touched yet, so a path that cannot be used leaves an earlier
  // entry as it was.
  const auto exe = executable_text(system, "Cannot convert path to string");
  if (!exe) return Fail{exe.error()};
  const std::string entry =
      "[Desktop Entry]\nType=Application\nName=Velmora\nExec=" + desktop_exec_value(*exe) + "\n";
  const auto written = atomic_replace(*folder / AUTOSTART_ENTRY_NAME, entry, *system.fs);
  if (!written) return error(AutostartError::Kind::Io, written.error().reason);
  return Unit{};
}

Result<bool, AutostartError> is_autostart_enabled(const AutostartSystem& system) {
  const auto folder = autostart_folder(system.env);
  if (!folder) return false;
  std::error_code ec;
  // A missing folder means not enabled, while a folder that cannot be examined is an error, since
  // the answer is then unknown.
  const auto status = std::filesystem::status(*folder, ec);
  if (ec) {
    if (is_not_found(ec.value())) return false;
    return error(AutostartError::Kind::Io, os_error_reason(ec.value()));
  }
  if (!std::filesystem::is_directory(status)) return false;

  const auto exe = executable_text(system, "Cannot convert executable path to text");
  if (!exe) return Fail{exe.error()};

  // A link to a regular file counts as an entry.
  const auto entry =
      read_regular_file(*folder / AUTOSTART_ENTRY_NAME, MAX_ENTRY_BYTES, LinkPolicy::Follow);
  if (!entry) {
    using Kind = FileReadError::Kind;
    switch (entry.error().kind) {
      case Kind::System:
        if (is_not_found(entry.error().code)) return false;
        return error(AutostartError::Kind::Io, os_error_reason(entry.error().code));
      case Kind::TooLarge:
        return error(AutostartError::Kind::Io, os_error_reason(EFBIG));
      case Kind::Directory:
      case Kind::NotRegular:
        break;
    }
    // Something other than an entry under the name is a value that holds no command.
    return error(AutostartError::Kind::Registry, os_error_reason(UNSUPPORTED_TYPE_ERROR));
  }

  const auto value = exec_value(*entry);
  if (!value) return false;
  const std::string text = desktop_exec_text(*value);
  // The whole command must be the path: an entry for another executable, or one with added
  // arguments, reads as not enabled.
  if (text == "\"" + *exe + "\"") return true;
  // An unquoted command ends at the first blank, so the bare form counts only for a path without
  // white space: /opt/velmora matches, /opt/my app must be quoted.
  return !has_white_space(*exe) && text == *exe;
}

Result<Unit, AutostartError> disable_autostart(const AutostartSystem& system) {
  const auto folder = autostart_folder(system.env);
  // Without a folder there can be no entry, so this succeeds where enabling fails.
  if (!folder) return Unit{};
  const std::filesystem::path entry = *folder / AUTOSTART_ENTRY_NAME;
  // An entry already gone is the wanted result, so disabling twice succeeds.
  if (system.fs->unlink(entry.c_str()) != 0 && !is_not_found(errno))
    return error(AutostartError::Kind::Io, os_error_reason(errno));
  return Unit{};
}

}  // namespace velmora::platform
